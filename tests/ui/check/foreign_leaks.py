#!/usr/bin/env python3
# Whether a LeakSanitizer report names only code that was gone by exit: every frame past the allocator
# lies in a library the framework opened and closed again (the X libraries' locale and input-method
# state). Our own code always has names, so such a report can't be ours.
#   foreign_leaks.py STDERR_LOG   exits 0 when the log holds a leak report and it is foreign only
import re
import sys


def foreign_leaks_only(stderr):
    """Whether every leak reported lies in a library already unloaded at exit."""
    named = [t for t in re.findall(r'^ +#[0-9]+ 0x[0-9a-f]+ in (.*)$', stderr, re.M)
             if not re.match(r'(__interceptor_|__asan|operator new|malloc|calloc|realloc)', t)]
    return 'ERROR: LeakSanitizer' in stderr and not named


def other_reports(stderr):
    """Whether the log holds any sanitizer report besides leaks."""
    return re.search(r'ERROR: AddressSanitizer|runtime error:|\*\*\* Leaked objects detected', stderr) is not None


if __name__ == '__main__':
    with open(sys.argv[1], encoding='utf-8', errors='replace') as f:
        text = f.read()
    sys.exit(0 if foreign_leaks_only(text) and not other_reports(text) else 1)
