#!/usr/bin/env bash
# The UI check (ui-check.py says what it runs and checks): ui-check.sh CHECKER PROGRAM SCRIPT OUT_DIR
exec python3 "$(dirname "$0")/ui-check.py" "$@"
