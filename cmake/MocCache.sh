#!/usr/bin/env bash
# moc behind a cache, for AUTOMOC (cmake/VeltraneMocCache.cmake): a fresh clone takes the
# moc outputs an earlier build on this machine made, as ccache does for the compiles.
#   MocCache.sh <moc> <clone> [moc arguments...]
# An entry is found by moc's identity, its arguments with the clone's folder left out and
# the header's text; it is used only while every file moc read for it (its dependency
# file) is unchanged: by content inside the clone, by size and time outside it. Anything
# unusual, and any failure of the cache itself, runs moc as it is.
set -uo pipefail
moc=$1
clone=$2
shift 2
args=("$@")

run_moc() { exec "$moc" "${args[@]}"; }

output=""
source=""
depfile=false
for ((i = 0; i < ${#args[@]}; ++i)); do
  case ${args[i]} in
    -o) output=${args[i + 1]:-}; ((++i)) ;;
    --output-dep-file) depfile=true ;;
    @* | -h | --help | -v | --version | --dep-file-path* | --collect-json | -M*) run_moc ;;
  esac
done
((${#args[@]} > 0)) && source=${args[-1]}
if ! $depfile || [[ -z $output || ! -f $source || $clone =~ [[:space:]] ]]; then
  run_moc
fi
cache=${VELTRANE_MOC_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrane-moc}
mkdir -p "$cache" 2>/dev/null || run_moc
marker=@CLONE@

# The identity of each named file: a content hash inside the clone, size and time outside.
identities() {
  local inside=() outside=() path
  for path in "$@"; do
    if [[ $path == "$clone"/* ]]; then inside+=("$path"); else outside+=("$path"); fi
  done
  if ((${#inside[@]})); then
    sha256sum -- "${inside[@]}" | sed -E "s|^([0-9a-f]+)  $clone/|\1 $marker/|" || return 1
  fi
  if ((${#outside[@]})); then
    stat -c '%s:%Y %n' -- "${outside[@]}" || return 1
  fi
}

normalised_args=$(printf '%s\n' "${args[@]}" | sed "s|$clone|$marker|g")
header_hash=$(sha256sum <"$source" | cut -c1-64) || run_moc
predefs=""
for ((i = 0; i < ${#args[@]}; ++i)); do
  [[ ${args[i]} == --include && -f ${args[i + 1]:-} ]] && predefs+=$(sha256sum <"${args[i + 1]}" | cut -c1-64)
done
moc_identity=$(stat -L -c '%s:%Y' -- "$moc") || run_moc
key=$(printf '%s\n%s\n%s\n%s\n' "$moc_identity" "$normalised_args" "$header_hash" "$predefs" | sha256sum | cut -c1-64)
entry=$cache/${key:0:2}/$key

# A hit: every dependency as it was, then the output and its dependency file in place.
if [[ -f $entry/deps && -f $entry/out && -f $entry/d ]]; then
  mapfile -t listed < <(sed "s|^[^ ]* $marker/|$clone/|; s|^[^ ]* ||" "$entry/deps")
  if now=$(identities "${listed[@]}" 2>/dev/null) && [[ $now == "$(cat "$entry/deps")" ]]; then
    if cp "$entry/out" "$output.moc-cache" && sed "s|$marker|$clone|g" "$entry/d" >"$output.d.moc-cache"; then
      mv -f "$output.moc-cache" "$output" && mv -f "$output.d.moc-cache" "$output.d" || run_moc
      [[ -s $entry/err ]] && cat "$entry/err" >&2
      touch "$entry/deps" 2>/dev/null
      exit 0
    fi
    rm -f "$output.moc-cache" "$output.d.moc-cache"
  fi
fi

# A miss: moc itself, then the entry, written aside and moved into place whole.
err=$(mktemp) || run_moc
"$moc" "${args[@]}" 2>"$err"
status=$?
cat "$err" >&2
if ((status == 0)) && [[ -f $output && -f $output.d ]]; then
  # The dependency file: "<output>: <dep> <dep> \" lines; no path in it holds a space.
  mapfile -t deps < <(sed -e 's/\\$//' "$output.d" | tr ' \t' '\n\n' | sed -e '/^$/d' -e '1d')
  tmp=$(mktemp -d "$cache/.new.XXXXXX" 2>/dev/null) &&
    identities "${deps[@]}" >"$tmp/deps" 2>/dev/null &&
    cp "$output" "$tmp/out" && sed "s|$clone|$marker|g" "$output.d" >"$tmp/d" && cp "$err" "$tmp/err" &&
    mkdir -p "${entry%/*}" && rm -rf "$entry" && mv -T "$tmp" "$entry" 2>/dev/null
  [[ -n ${tmp:-} ]] && rm -rf "$tmp"
  # Entries unused for a month go, now and then.
  ((RANDOM % 256 == 0)) && find "$cache" -mindepth 2 -maxdepth 2 -type d -mtime +30 -exec rm -rf {} + 2>/dev/null
fi
rm -f "$err"
exit $status
