#!/usr/bin/env bash
# Undoes setup.sh DIR: unmounts, stops the servers it started, frees the loop
# devices. Every wait is bounded.
set -u
dir=$(realpath -m "$1")
for m in smb sshfs ntfs exfat; do
    if mountpoint -q "$dir/$m"; then
        timeout 20 fusermount -u "$dir/$m" 2>/dev/null || timeout 20 umount -l "$dir/$m"
    fi
    if [ -f "$dir/$m.loop" ]; then
        losetup -d "$(cat "$dir/$m.loop")" 2>/dev/null
        rm -f "$dir/$m.loop"
    fi
done
for pidfile in "$dir/ssh/sshd.pid" "$dir/samba/pid/smbd.pid"; do
    if [ -f "$pidfile" ]; then
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
done
exit 0
