#!/usr/bin/env bash
# svtool library folders: the folders a library rescan walks, with HOME and the XDG folders of a
# made-up user.
source "$(dirname "$0")/common.bash"
export HOME=$scratch/home
app=$scratch/app
mkdir -p "$HOME/.config" "$app"
printf 'XDG_MUSIC_DIR="$HOME/Tunes"\nXDG_DOCUMENTS_DIR="$HOME/Papers"\n' > "$HOME/.config/user-dirs.dirs"

check "no folders" 0 "$svtool" --app-folder "$app" library folders
expect "empty list" '.folders == []'

mkdir -p "$HOME/Splice" "$HOME/Tunes/Splice" "$HOME/Papers/WAVS/Samples" "$HOME/Music/Splice" "$HOME/Samples" \
         "$scratch/Drive/Loops" "$scratch/gone"
printf '  %s  \r\n~/Samples\nLoops/Drums\n%s\n%s\n%s/\n' "$scratch/Drive/Loops" "$scratch/gone" "$HOME/Splice" "$scratch/Drive/Loops" \
    > "$app/sample-folders.txt"
rmdir "$scratch/gone"
check "folders" 0 "$svtool" --app-folder "$app" library folders
expect "defaults first, then the user's, each once" \
    ".folders == [\"$HOME/Splice\", \"$HOME/Tunes/Splice\", \"$HOME/Papers/WAVS/Samples\", \"$scratch/Drive/Loops\", \"$HOME/Samples\"]"
exit $fail
