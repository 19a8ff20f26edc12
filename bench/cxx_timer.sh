#!/bin/sh
# A C++ compiler wrapper for build_time.py: runs the real compiler
# ($PURGIFY_REAL_CXX, default c++) and appends its wall and CPU seconds, the
# working directory and the arguments (separated by \037) to $PURGIFY_CXX_LOG.
log=${PURGIFY_CXX_LOG:?set PURGIFY_CXX_LOG}
cxx=${PURGIFY_REAL_CXX:-c++}
start=$(date +%s.%N)
/usr/bin/time -f "%e %U %S" -o "$log.$$" "$cxx" "$@"
status=$?
args=$cxx
for a in "$@"; do args=$(printf '%s\037%s' "$args" "$a"); done
printf '%s %s\t%s\n' "$(cat "$log.$$")" "$PWD" "$args" >>"$log"
rm -f "$log.$$"
exit $status
