// A growable array of trivially copyable values.
//
// What std::vector does for the element types the core keeps in bulk, with
// the growth and copying compiled once for all of them (PodStorage) instead
// of once per element type: each std::vector element type costs a unit
// about a dozen functions to compile. Growth is geometric as std::vector's,
// so that the number of allocations stays the same.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace purgify {

class PodStorage {
 public:
  PodStorage(const PodStorage&) = delete;
  PodStorage& operator=(const PodStorage&) = delete;

 protected:
  PodStorage() = default;
  ~PodStorage() {
    if (data_ != nullptr) release();
  }

  // Capacity for at least `need` elements of `elem` bytes, the old ones kept:
  // exactly `need` when `exact`, else at least twice the size.
  void grow(std::size_t elem, std::size_t need, bool exact);
  void copy_from(const PodStorage& o, std::size_t elem);
  void take(PodStorage& o) noexcept {
    data_ = o.data_;
    size_ = o.size_;
    cap_ = o.cap_;
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  void release() noexcept;

  void* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

template <class T>
class PodArray : private PodStorage {
  static_assert(std::is_trivially_copyable<T>::value, "PodArray holds plain values only");
  // T may be a pointer: its size is what is meant.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  static constexpr std::size_t kElem = sizeof(T);

 public:
  PodArray() = default;
  PodArray(const PodArray& o) : PodStorage() { copy_from(o, kElem); }
  PodArray& operator=(const PodArray& o) {
    if (this != &o) copy_from(o, kElem);
    return *this;
  }
  PodArray(PodArray&& o) noexcept : PodStorage() { take(o); }
  PodArray& operator=(PodArray&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~PodArray() = default;

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  T* data() { return static_cast<T*>(data_); }
  const T* data() const { return static_cast<const T*>(data_); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == cap_) {
      T copy = value;  // `value` may live in the old block
      grow(kElem, size_ + 1, false);
      new (data() + size_++) T(copy);
      return;
    }
    new (data() + size_++) T(value);
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  void reserve(std::size_t n) {
    if (n > cap_) grow(kElem, n, true);
  }
  // New elements are value-initialised.
  void resize(std::size_t n) {
    if (n > cap_) grow(kElem, n, false);
    for (std::size_t i = size_; i < n; ++i) new (data() + i) T();
    size_ = n;
  }
};

}  // namespace purgify
