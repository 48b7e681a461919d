#!/usr/bin/env bash
# The element with GStreamer's own tools: gst-inspect-1.0 finds it in the
# build tree and after `cmake --install`; a VP8 clip encoded here in WebM,
# decoded and scaled by gst-launch-1.0, gives frames equal to the library's
# scaling of the decoded frames.
#   gst_e2e_test.sh BUILD_DIR PLUGIN_FILE RAW_FRAMES_CHECK
set -euo pipefail
build=$(realpath "$1")
plugin=$(realpath "$2")
check=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export GST_REGISTRY=$work/registry.bin
launch() { timeout 120 gst-launch-1.0 -q "$@" || fail "gst-launch-1.0 $*"; }

# From the build tree.
GST_PLUGIN_PATH=$(dirname "$plugin") gst-inspect-1.0 bresenhamscale >"$work/inspect.txt" ||
  fail "gst-inspect-1.0 does not find bresenhamscale in $(dirname "$plugin")"
grep -qF "$plugin" "$work/inspect.txt" || fail "gst-inspect-1.0 shows another file: $(grep Filename "$work/inspect.txt")"
for property in mid-factor n-threads; do
  grep -q "^  $property " "$work/inspect.txt" || fail "no property $property"
done

# Installed: into the prefix's share of GStreamer's plugin folder.
plugins_dir=$(pkg-config --variable=pluginsdir gstreamer-1.0)
prefix=$(pkg-config --variable=prefix gstreamer-1.0)
cmake --install "$build" --prefix "$work/prefix" --component gstreamer >/dev/null
installed=$work/prefix${plugins_dir#"$prefix"}/$(basename "$plugin")
[ -f "$installed" ] || fail "not installed as $installed: $(find "$work/prefix" -type f)"
rm -f "$GST_REGISTRY"
# Through a file: grep -q would end the pipe early, and gst-inspect's
# SIGPIPE would fail the pipeline.
GST_PLUGIN_PATH=$(dirname "$installed") gst-inspect-1.0 bresenhamscale >"$work/installed.txt" || true
grep -qF "$installed" "$work/installed.txt" ||
  fail "gst-inspect-1.0 does not find the installed plugin: $(cat "$work/installed.txt")"

# A short clip, decoded once as it is and once scaled (odd sizes: padded
# rows in the output, chroma sizes rounded up; a free pixel-aspect-ratio).
export GST_PLUGIN_PATH=$(dirname "$plugin")
launch videotestsrc num-buffers=12 pattern=ball ! video/x-raw,format=I420,width=320,height=240,framerate=12/1 \
  ! vp8enc deadline=1 ! webmmux ! filesink location="$work/clip.webm"
launch filesrc location="$work/clip.webm" ! matroskademux ! vp8dec ! video/x-raw,format=I420 \
  ! filesink location="$work/decoded.i420"
launch filesrc location="$work/clip.webm" ! matroskademux ! vp8dec \
  ! bresenhamscale mid-factor=0.75 n-threads=2 ! video/x-raw,width=203,height=117 \
  ! filesink location="$work/scaled.i420"
"$check" I420 320 240 203 117 0.75 "$work/decoded.i420" "$work/scaled.i420" | grep -qx "12 frames equal" ||
  fail "the scaled frames differ from the library's"
# Enlarged to NV12 by way of videoconvert, at the default mid factor.
launch filesrc location="$work/clip.webm" ! matroskademux ! vp8dec ! videoconvert ! video/x-raw,format=NV12 \
  ! filesink location="$work/decoded.nv12"
launch filesrc location="$work/clip.webm" ! matroskademux ! vp8dec ! videoconvert ! video/x-raw,format=NV12 \
  ! bresenhamscale ! video/x-raw,width=641,height=480,pixel-aspect-ratio=1/1 ! filesink location="$work/scaled.nv12"
"$check" NV12 320 240 641 480 0.5 "$work/decoded.nv12" "$work/scaled.nv12" | grep -qx "12 frames equal" ||
  fail "the enlarged NV12 frames differ from the library's"

# A format it cannot scale fails to negotiate, with an error, not a crash.
if timeout 60 gst-launch-1.0 -q videotestsrc num-buffers=1 ! video/x-raw,format=YUY2,width=64,height=48 \
     ! bresenhamscale ! video/x-raw,width=32 ! fakesink >"$work/refused.log" 2>&1; then
  fail "YUY2 was scaled"
fi
grep -q "not-negotiated\|not negotiated\|could not link" "$work/refused.log" ||
  fail "YUY2 failed otherwise: $(cat "$work/refused.log")"
echo PASS
