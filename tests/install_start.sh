#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a desktop install: the files in place, the
# desktop entry and the metainfo valid, the settings library found inside the prefix. Then starts the
# installed program offscreen with an empty HOME, once as it is and once with the toolkit's own options
# on its command line, which it must ignore: each run must reach its first message, then it is ended.
# Usage: install_start.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
id=example.korvanex.Sormelin

fail() {
  echo "install_start: FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/sormelin lib/sormelin/libzepdll.so share/applications/$id.desktop \
  share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/sormelin.svg; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo not valid"
libraries=$(ldd "$prefix/bin/sormelin") # whole, so no early exit of grep breaks the pipe
grep -qF "libzepdll.so => $prefix/bin/../lib/sormelin/libzepdll.so" <<<"$libraries" ||
  fail "the program does not find the settings library inside the prefix: $(grep zepdll <<<"$libraries")"

# Starts the installed program; the message helper's logging category shows when the first message is up.
start() {
  local run=$1 rc=0
  shift
  mkdir "$work/home-$run"
  env -i PATH="$PATH" HOME="$work/home-$run" QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES='sormelin.messages.info=true' "$prefix/bin/sormelin" "$@" 2>"$work/$run.log" &
  pid=$!
  for ((i = 0; i < 600; i++)); do
    if grep -q 'CONFIGURAZIONE ASSENTE' "$work/$run.log"; then
      kill "$pid"
      wait "$pid" || true
      pid=
      echo "install_start: ok: $run: the installed program reached its first message"
      return
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || rc=$?
      pid=
      cat "$work/$run.log" >&2
      fail "$run: the program ended (exit code $rc) before its first message"
    fi
    sleep 0.1
  done
  fail "$run: no first message within a minute"
}

start "plain start"
start "started with -platform none -reverse" -platform none -reverse
