#!/usr/bin/env bash
# Runs the README's commands as a newcomer does, on a fresh Debian 12 machine: a bare bookworm
# root (debootstrap minbase plus git, make, sudo and ca-certificates, nothing else), copied anew
# for each run, entered with its own mount and pid namespaces (its own /proc, /tmp, /run and a
# tmpfs home), sharing the network so apt-get and npm reach their registries. Inside, a clone of
# BRANCH runs COMMAND (default: make test), as root or, with --user, as an ordinary user who has
# sudo. A green run on a developer's machine can hide a missing install step; this cannot.
#
#   tools/fresh-debian12.sh [--user] [--keep|--reuse|--enter] [--branch B] [--] [COMMAND...]
#
# The pristine root is made once under /var/cache/zelmora-e2e/bookworm-newcomer. Each run's
# copy is newcomer-run (newcomer-run-user with --user) beside it, made anew; --keep leaves it
# after the run, --reuse runs in the kept copy with its clone brought up to BRANCH, --enter runs
# there as it is (beside a run that goes on). Each run's log is newcomer-run-<time>.log.
set -euo pipefail
# One function, read whole before it runs: a run takes half an hour, and the script may be edited
# meanwhile.
main() {
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${ZELMORA_E2E_CACHE:-/var/cache/zelmora-e2e}
pristine=$cache/bookworm-newcomer
run=$cache/newcomer-run
as_user=0 keep=0 reuse=0 branch=$(git -C "$here" rev-parse --abbrev-ref HEAD)
while (($#)); do
  case $1 in
    --user) as_user=1 ;;
    --keep) keep=1 ;;
    --reuse) reuse=1 keep=1 ;;
    --enter) reuse=2 keep=1 ;;
    --branch) branch=$2; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
  shift
done
((${#@})) || set -- make test
[ "$(id -u)" -eq 0 ] || { echo "run it as root (it makes and enters a root)" >&2; exit 1; }
((!as_user)) || run=$run-user

mirror=$("$here"/tools/portable/debian-mirror.sh bookworm)

if [ ! -f "$pristine/.complete" ]; then
  tmp=$(mktemp -d "$cache/.bookworm-newcomer.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  echo "Making a fresh Debian 12 root at $pristine from $mirror" >&2
  debootstrap --variant=minbase --include=git,make,sudo,ca-certificates bookworm "$tmp" "$mirror" \
    >"$tmp.log" 2>&1 || { tail -20 "$tmp.log" >&2; exit 1; }
  rm -f "$tmp.log"
  # As an installed system has it: the updates and security suites beside the release.
  security=${mirror%/debian}/debian-security
  cat >"$tmp/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  # The network's own certificate authorities, which every machine here trusts; without them
  # no TLS connection (npm's registry) gets through. They are the network's, not the project's.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$tmp/usr/local/share/ca-certificates/"
    chroot "$tmp" update-ca-certificates >/dev/null
  fi
  chroot "$tmp" useradd --create-home --shell /bin/bash --groups sudo newcomer
  echo 'newcomer ALL=(ALL:ALL) NOPASSWD: ALL' >"$tmp/etc/sudoers.d/newcomer"
  chmod 0440 "$tmp/etc/sudoers.d/newcomer"
  date -u >"$tmp/.complete"
  mv "$tmp" "$pristine"
  trap - EXIT
fi

if ((reuse == 2)); then
  [ -d "$run/srv/zelmora.git" ] || { echo "no kept run at $run" >&2; exit 1; }
elif ((reuse)) && [ -d "$run" ]; then
  echo "Reusing $run" >&2
  git -c safe.directory="*" -C "$run/srv/zelmora.git" fetch -q "$here" "+$branch:$branch"
  chmod -R a+rX "$run/srv/zelmora.git"
else
  ! grep -q " $run/" /proc/self/mounts || { echo "$run still has mounts" >&2; exit 1; }
  rm -rf "$run"
  cp -a "$pristine" "$run"
  # What the newcomer clones: the branch as a repository of its own, readable by anyone.
  git clone -q --bare --branch "$branch" --single-branch "$here" "$run/srv/zelmora.git"
  git -C "$run/srv/zelmora.git" symbolic-ref HEAD "refs/heads/$branch"
  chmod -R a+rX "$run/srv/zelmora.git"
fi
# Git clones only from a repository of the cloning user's own (its ownership check).
((!as_user)) || chroot "$run" chown -R newcomer: /srv/zelmora.git
# As an installed system has them: the machine's name (sudo looks it up) and its resolver.
cp /etc/resolv.conf /etc/hostname /etc/hosts "$run/etc/"

log=$run-$(date -u +%Y%m%dT%H%M%S).log
cmd=$(printf '%q ' "$@")
if ((as_user)); then
  who=newcomer home=/home/newcomer
else
  who=root home=/root
fi
# The newcomer's session: a clean environment as a login shell gives it, no locale set.
update="git -C zelmora fetch -q && git -C zelmora reset -q --hard '@{u}'"
((reuse != 2)) || update=true
inner="set -e; cd ~; if [ -d zelmora ]; then $update;
  else git clone -q /srv/zelmora.git zelmora; fi; cd zelmora;
  echo \"== \$(date -u +%T) $who: $cmd\"; start=\$(date +%s); rc=0; $cmd || rc=\$?;
  echo \"== \$(date -u +%T) exit \$rc after \$(( \$(date +%s) - start )) s\"; exit \$rc"
echo "Running '$cmd' as $who in $run (log: $log)" >&2
set +e
unshare --mount --pid --fork --propagation private bash -c '
  set -e
  r=$1 who=$2 home=$3 inner=$4
  mount --bind "$r" "$r"
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount --rbind /sys "$r/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
  mount -t tmpfs -o mode=0755 tmpfs "$r/run"
  mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
  if [ "$who" = newcomer ]; then
    mount -t tmpfs -o mode=0755,uid=$(chroot "$r" id -u newcomer),gid=$(chroot "$r" id -g newcomer) tmpfs "$r$home"
  fi
  # The root becomes the namespace'"'"'s own root (pivot_root, not chroot): a chrooted process
  # may not make user namespaces, and /proc/PID/maps would name files by their outer paths.
  cd "$r"
  mkdir -p .outer
  pivot_root . .outer
  exec /usr/sbin/chroot . /bin/sh -c '"'"'umount -l /.outer && rmdir /.outer && exec "$@"'"'"' sh \
    /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb HOME=/root /bin/su - "$who" -c "$inner"
' inner "$run" "$who" "$home" "$inner" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
# The run's mounts lived in its own namespace; never remove through one that is still there.
if ((!keep)) && ! grep -q " $run/" /proc/self/mounts; then
  rm -rf "$run"
fi
exit "$rc"
}
main "$@"
