#!/bin/sh
# Starts the viewer from its portable folder: the folder carries its libraries (found through
# each file's RUNPATH), WebKit's helper processes, GStreamer's plug-ins, loaders, schemas, icons
# and fonts; this script points the libraries at them and runs the program inside its folder.
# It writes nothing into the folder: caches go under the user's cache folder.

# The folder needs glibc 2.36 or newer (it is built on Debian 12) and a display.
need_major=2 need_minor=36
libc=$(getconf GNU_LIBC_VERSION 2>/dev/null) || libc=
case $libc in
  "glibc "*) libc=${libc#glibc } ;;
  *) libc=$(ldd --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9]*\.[0-9][0-9]*\).*/\1/p') ;;
esac
major=${libc%%.*} minor=${libc#*.}
minor=${minor%%.*}
case $major$minor in
  ''|*[!0-9]*) ok=no ;;
  *) if [ "$major" -gt $need_major ] || { [ "$major" -eq $need_major ] && [ "$minor" -ge $need_minor ]; }; then ok=yes; else ok=no; fi ;;
esac
if [ $ok = no ]; then
  echo "zelmora: this folder needs a Linux desktop with glibc $need_major.$need_minor or newer (this machine has ${libc:-no glibc})" >&2
  exit 1
fi

# Every fork costs a start-up: only builtins below, but for a link to the launcher.
self=$0
[ -L "$self" ] && self=$(readlink -f -- "$self")
case $self in
  */*) dir=${self%/*} ;;
  *) dir=. ;;
esac
root=$(cd -P -- "$dir" && pwd -P) || exit 1
case $root in
  *:*) echo "zelmora: the folder's path must not contain ':' ($root)" >&2; exit 1 ;;
esac

# What the machine had, for the programs the viewer starts (its desktop tools): each value
# replaced below is kept in ZELMORA_OUTER_<name>, each name that was unset listed in
# ZELMORA_OUTER_UNSET; the program gives them back when it starts a program.
ZELMORA_OUTER_UNSET=
for name in GST_REGISTRY_1_0 GDK_PIXBUF_MODULE_FILE GDK_PIXBUF_MODULEDIR GIO_MODULE_DIR \
    GSETTINGS_SCHEMA_DIR GSETTINGS_BACKEND XDG_DATA_DIRS FONTCONFIG_FILE GST_PLUGIN_SYSTEM_PATH_1_0 \
    GST_PLUGIN_SCANNER_1_0 GST_PLUGIN_PATH GST_PLUGIN_PATH_1_0 GST_PLUGIN_SYSTEM_PATH GTK_PATH \
    GTK_EXE_PREFIX GTK_DATA_PREFIX LD_LIBRARY_PATH GTK_IM_MODULE_FILE GTK_MODULES GTK3_MODULES; do
  if eval "[ \"\${$name+set}\" = set ]"; then
    eval "export ZELMORA_OUTER_$name=\"\$$name\""
  else
    ZELMORA_OUTER_UNSET="$ZELMORA_OUTER_UNSET $name"
  fi
done
export ZELMORA_OUTER_UNSET

# GStreamer's plug-in registry under the user's cache folder (the folder may be read-only),
# apart from the machine's own GStreamer, whose plug-ins are others.
cache_home=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}
export GST_REGISTRY_1_0="$cache_home/zelmora/gstreamer-registry.bin"
export GDK_PIXBUF_MODULE_FILE="$root/lib/gdk-pixbuf-2.0/2.10.0/loaders.cache"
export GDK_PIXBUF_MODULEDIR="$root/lib/gdk-pixbuf-2.0/2.10.0/loaders"
export GIO_MODULE_DIR="$root/lib/gio/modules"
export GSETTINGS_SCHEMA_DIR="$root/share/glib-2.0/schemas"
# Settings are not kept between runs; this backend says so without a warning.
export GSETTINGS_BACKEND=memory
export XDG_DATA_DIRS="$root/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export FONTCONFIG_FILE="$root/etc/fonts/fonts.conf"
export GST_PLUGIN_SYSTEM_PATH_1_0="$root/lib/gstreamer-1.0"
export GST_PLUGIN_SCANNER_1_0="$root/libexec/gst-plugin-scanner"
unset GST_PLUGIN_PATH GST_PLUGIN_PATH_1_0 GST_PLUGIN_SYSTEM_PATH GTK_PATH GTK_EXE_PREFIX GTK_DATA_PREFIX
# The machine's GTK modules are built against its own GTK and GLib, not the folder's: the input
# methods come from the folder's list (ibus, fcitx), and the modules a desktop names in
# GTK_MODULES (the canberra sound events) are not loaded; GTK's accessibility bridge is built in.
export GTK_IM_MODULE_FILE="$root/lib/gtk-3.0/3.0.0/immodules.cache"
unset GTK_MODULES GTK3_MODULES

# Libraries the machine's GPU stack loads too (the C++ runtime, zlib, libxml2 … through Mesa and
# its LLVM) and the font stack: the machine's copy serves the whole process wherever it is at
# least what the folder's files need, being then what the driver was built against too; the
# folder's copy, in lib/fallback/<group>, only where the machine's falls short or there is none.
# needs holds, for each library, its group, its name and its rule (filled in when the folder is
# made): the version each series must reach, comma-separated, for a library with symbol
# versions (the machine's copy must define each); >=release for one without (the machine's
# real file, named <soname>.<release>, must be at least that release).
needs=
lib_dirs="/usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64 /usr/lib /lib"
machine_copy() {  # library: the machine's copy the loader takes, in $file ('' if none)
  for d in $lib_dirs; do
    [ -e "$d/$1" ] && { file=$d/$1; return 0; }
  done
  file=
  return 1
}
at_least() {  # release wanted: whether release (1.12.1) is at least wanted (1.12.0)
  a=$1 b=$2
  while [ -n "$b" ]; do
    x=${a%%.*} y=${b%%.*}
    case $x in ''|*[!0-9]*) x=0 ;; esac
    case $y in ''|*[!0-9]*) return 0 ;; esac
    [ "$x" -gt "$y" ] && return 0
    [ "$x" -lt "$y" ] && return 1
    case $a in *.*) a=${a#*.} ;; *) a= ;; esac
    case $b in *.*) b=${b#*.} ;; *) b= ;; esac
  done
  return 0
}
release_short() {  # release: whether the machine's $file links to a file of an older release
  name=${file##*/}
  case "
$links" in
    *" $file -> "*) target=${links#*" $file -> "} ;;
    *) return 0 ;;
  esac
  target=${target%%"
"*}
  target=${target##*/}
  case $target in "$name".*) at_least "${target#"$name".}" "$1" && return 1 ;; esac
  return 0
}
# A version name is a word of the library's dynamic string table: one grep finds those of every
# library, each line naming its file; one ls shows what each of the others links to. The table
# holds no newline and lies before the code: grep stops reading a file after the first line that
# matches, which is the table (half the time of reading each whole file).
patterns= files= linked=
step=0
for word in $needs; do
  case $step in
    1) lib=$word ;;
    2) if machine_copy "$lib"; then
         case $word in
           '>='*) linked="$linked $file" ;;
           *) files="$files $file"
              old_ifs=$IFS IFS=,
              for v in $word; do patterns="$patterns -e $v"; done
              IFS=$old_ifs ;;
         esac
       fi ;;
  esac
  step=$(( (step + 1) % 3 ))
done
found= links=
[ -n "$files" ] && found=$(grep -m 1 -awoHF $patterns $files 2>/dev/null)
[ -n "$linked" ] && links=$(ls -l $linked 2>/dev/null)
versions_short() {  # versions: whether $file lacks one of them (comma-separated)
  old_ifs=$IFS IFS=,
  for v in $1; do
    case "
$found
" in *"
$file:$v
"*) ;; *) IFS=$old_ifs; return 0 ;; esac
  done
  IFS=$old_ifs
  return 1
}
folder_groups=
step=0
for word in $needs; do  # the program's own arguments stay in "$@"
  case $step in
    0) group=$word ;;
    1) lib=$word ;;
    2) case " $folder_groups " in
         *" $group "*) ;;
         *) short=no
            if ! machine_copy "$lib"; then short=yes
            else
              case $word in
                '>='*) release_short "${word#>=}" && short=yes ;;
                *) versions_short "$word" && short=yes ;;
              esac
            fi
            if [ $short = yes ]; then
              folder_groups="$folder_groups $group"
              LD_LIBRARY_PATH="$root/lib/fallback/$group${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
            fi ;;
       esac ;;
  esac
  step=$(( (step + 1) % 3 ))
done
[ -n "$folder_groups" ] && export LD_LIBRARY_PATH
# WebKit finds its helper processes at ./libexec/webkit2gtk-4.1 seen from the working directory
# (its fixed path, rewritten in the folder's copy of the library), and gdk-pixbuf its loaders
# by paths relative to the folder, so the program runs inside its folder, where it also reads
# 1.txt.
cd "$root" || exit 1
if command -v bash >/dev/null 2>&1; then
  exec bash -c 'exec -a zelmora "$0" "$@"' "$root/zelmora-bin" "$@"
fi
exec "$root/zelmora-bin" "$@"
