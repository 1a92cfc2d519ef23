#!/usr/bin/env bash
# A build step that writes one folder, behind a cache every clone on this machine shares
# (${XDG_CACHE_HOME:-~/.cache}/veltrane-folders): a fresh clone takes the folder an earlier
# build wrote, as ccache keeps its compiles, instead of running the step again.
#   FolderCache.sh <clone> <folder> [--input FILE]... [--tool FILE]... -- command [arguments...]
# An entry is found by the command line and the folder (with the clone's folder left out),
# the text of every --input file (what the step reads from the clone, and the sources of a
# program the build makes for it) and the size and time of every --tool file (programs and
# libraries outside the clone that shape the output). The folder is the step's own: a hit
# replaces it whole, with files of the present time. Anything unusual, and any failure of
# the cache itself, runs the command as it is.
set -uo pipefail
clone=${1:?usage: FolderCache.sh <clone> <folder> [--input FILE]... [--tool FILE]... -- command...}
folder=${2:?usage: FolderCache.sh <clone> <folder> [--input FILE]... [--tool FILE]... -- command...}
shift 2
inputs=()
tools=()
while [[ $# -gt 0 && $1 != -- ]]; do
  case $1 in
    --input) inputs+=("${2:?--input needs a file}"); shift 2 ;;
    --tool) tools+=("${2:?--tool needs a file}"); shift 2 ;;
    *) printf 'FolderCache.sh: unknown argument: %s\n' "$1" >&2; exit 2 ;;
  esac
done
[[ ${1:-} == -- ]] && shift
if [[ $# -eq 0 ]]; then
  printf 'FolderCache.sh: no command after --\n' >&2
  exit 2
fi
command=("$@")

run_command() { exec "${command[@]}"; }

[[ $clone =~ [[:space:]] || $folder =~ [[:space:]] || $folder != /* ]] && run_command
cache=${VELTRANE_FOLDER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrane-folders}
mkdir -p "$cache" 2>/dev/null || run_command

identity() {
  printf '%s\n' "${command[@]}" "$folder" | sed "s|$clone|@CLONE@|g"
  if ((${#inputs[@]})); then
    sha256sum -- "${inputs[@]}" | sed "s|$clone|@CLONE@|g" || return 1
  fi
  if ((${#tools[@]})); then
    stat -L -c '%s:%Y %n' -- "${tools[@]}" || return 1
  fi
}
key=$(identity | sha256sum | cut -c1-64) && [[ ${#key} -eq 64 ]] || run_command
entry=$cache/${key:0:2}/$key

# A hit: the stored folder copied beside the build's and put in its place by one rename.
if [[ -f $entry/complete && -d $entry/folder ]]; then
  mkdir -p "${folder%/*}" 2>/dev/null
  if fresh=$(mktemp -d "$folder.cached.XXXXXX" 2>/dev/null); then
    if chmod 755 "$fresh" && cp -R "$entry/folder/." "$fresh/" && rm -rf "$folder" && mv -T "$fresh" "$folder"; then
      touch "$entry" 2>/dev/null
      exit 0
    fi
    rm -rf "$fresh"
  fi
fi

# A miss: the command itself, then the entry, written aside and moved into place whole.
"${command[@]}"
status=$?
if ((status == 0)) && [[ -d $folder ]]; then
  if tmp=$(mktemp -d "$cache/.new.XXXXXX" 2>/dev/null); then
    cp -R "$folder" "$tmp/folder" && touch "$tmp/complete" &&
      mkdir -p "${entry%/*}" && rm -rf "$entry" && mv -T "$tmp" "$entry" 2>/dev/null
    rm -rf "$tmp"
  fi
  # Entries unused for a month go, now and then.
  ((RANDOM % 64 == 0)) && find "$cache" -mindepth 2 -maxdepth 2 -type d -mtime +30 -exec rm -rf {} + 2>/dev/null
fi
exit $status
