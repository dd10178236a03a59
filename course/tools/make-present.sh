#!/bin/sh
# Draws the opening presentation clip of the bundled course, Present.avi:
# 15 seconds at 12 frames per second, 320 x 240, Motion JPEG in an AVI
# container, no sound. Every frame is generated here (gradients, moving
# shapes and titles); nothing is taken from elsewhere.
#
#   course/tools/make-present.sh [output]      (default: course/Present.avi)
#
# Needs ffmpeg with the drawtext filter and a DejaVu font (fonts-dejavu-core).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../Present.avi"}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
fontr=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -r "$font" ] || { echo "missing font $font" >&2; exit 1; }

w=320 h=240 rate=12 secs=15

# Background: slowly turning teal/navy gradient. Over it: a band that sweeps
# across, two squares that bounce, the titles fading in one after the other,
# and a progress bar along the bottom.
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "gradients=s=${w}x${h}:r=${rate}:d=${secs}:c0=0x004050:c1=0x0a1a5a:c2=0x008080:n=3:speed=0.02:seed=7" \
  -f lavfi -i "color=c=white@0.14:s=40x${h}:r=${rate}:d=${secs},format=yuva420p" \
  -f lavfi -i "color=c=0xffc040:s=26x26:r=${rate}:d=${secs}" \
  -f lavfi -i "color=c=0x80ffff:s=18x18:r=${rate}:d=${secs}" \
  -f lavfi -i "color=c=0xffc040:s=${w}x8:r=${rate}:d=${secs}" \
  -filter_complex "
    [0:v]format=yuv420p[bg];
    [bg][1:v]overlay=x='mod(t*60,${w}+80)-80':y=0:shortest=1[a];
    [a][2:v]overlay=x='40+110*abs(sin(t*0.9))':y='150-60*abs(sin(t*1.7))'[b];
    [b][3:v]overlay=x='250-110*abs(sin(t*0.7))':y='40+50*abs(cos(t*1.3))'[c];
    [c][4:v]overlay=x='-${w}+${w}*t/${secs}':y=${h}-8[d];
    [d]drawtext=fontfile=${font}:text='ORVANEL':fontsize=38:fontcolor=white:
      x=(w-text_w)/2:y=44:alpha='min(1,t/1.5)':shadowcolor=black@0.6:shadowx=2:shadowy=2,
    drawtext=fontfile=${font}:text='Bienvenido al curso':fontsize=22:fontcolor=0xfff0a0:
      x=(w-text_w)/2:y=104:alpha='if(lt(t,2),0,min(1,(t-2)/1.5))':shadowcolor=black@0.6:shadowx=1:shadowy=1,
    drawtext=fontfile=${fontr}:text='Pulse Intro para empezar':fontsize=14:fontcolor=white:
      x=(w-text_w)/2:y=180:enable='gte(t,5)':alpha='0.55+0.45*sin(t*3)'
    [v]" \
  -map "[v]" -an -r "$rate" -c:v mjpeg -q:v 7 -pix_fmt yuvj420p "$out"

echo "wrote $out ($(wc -c < "$out") bytes)"
