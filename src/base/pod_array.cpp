#include "base/pod_array.hpp"

#include <cstring>

namespace purgify {

void PodStorage::grow(std::size_t elem, std::size_t need, bool exact) {
  // As std::vector grows: twice the size, or what is needed if more.
  std::size_t cap = exact || need > 2 * size_ ? need : 2 * size_;
  void* block = ::operator new(elem* cap);
  if (size_ != 0) std::memcpy(block, data_, elem * size_);
  ::operator delete(data_);
  data_ = block;
  cap_ = cap;
}

void PodStorage::copy_from(const PodStorage& o, std::size_t elem) {
  size_ = 0;
  if (o.size_ > cap_) grow(elem, o.size_, true);
  if (o.size_ != 0) std::memcpy(data_, o.data_, elem * o.size_);
  size_ = o.size_;
}

void PodStorage::release() noexcept {
  ::operator delete(data_);
  data_ = nullptr;
  size_ = cap_ = 0;
}

}  // namespace purgify
