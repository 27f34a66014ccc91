#!/usr/bin/env bash
# Mounts the file systems the copy program meets in offices, for its tests:
#   DIR/exfat   exFAT   (exfat-fuse on a loop device, made by mkfs.exfat)
#   DIR/ntfs    NTFS    (ntfs-3g on a loop device, made by mkntfs)
#   DIR/sshfs   sshfs   against sshd on 127.0.0.1, a throwaway key
#   DIR/smb     Samba   (smbd on 127.0.0.1:445) through smbnetfs
# Usage: setup.sh DIR [MEDIUM...] (all four when none is named). Writes DIR/media, one line per medium: "name path" when
# mounted, "name - reason" when not. Every wait is bounded; teardown.sh DIR
# undoes it all. Needs root and /dev/fuse; what cannot be set up is skipped.
set -u
dir=$(realpath -m "$1")
shift
wanted=" ${*:-exfat ntfs sshfs smb} "
mkdir -p "$dir"
status="$dir/media"
: >"$status"

ok() { echo "$1 $2" >>"$status"; }
want() { [[ "$wanted" == *" $1 "* ]]; }
skip() { echo "$1 - $2" >>"$status"; }
have() { command -v "$1" >/dev/null 2>&1 || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ]; }
# Waits up to 10 s for "$1" to be a mount point.
mounted() {
    for _ in $(seq 50); do
        mountpoint -q "$1" && return 0
        sleep 0.2
    done
    return 1
}
# Waits up to 10 s for the file "$1" (a server's process number) to be written,
# so that teardown.sh finds the server to stop.
written() {
    for _ in $(seq 50); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
# Waits up to 10 s for a server to accept on port "$1" of 127.0.0.1.
listening() {
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}
# A free TCP port on 127.0.0.1.
freePort() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 20000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || {
            echo "$port"
            return
        }
    done
    echo 0
}

if [ "$(id -u)" != 0 ]; then
    for m in $wanted; do skip $m "needs root"; done
    exit 0
fi
if [ ! -c /dev/fuse ]; then
    for m in $wanted; do skip $m "no /dev/fuse"; done
    exit 0
fi

# A file system in an image on a loop device (or, with no loop device, the image itself).
image() { # name mkfs-command mount-command
    local name=$1 make=$2 mount=$3 img="$dir/$1.img" dev
    mkdir -p "$dir/$name"
    if ! truncate -s 64M "$img" || ! $make "$img" >/dev/null 2>&1; then
        skip "$name" "could not make the file system"
        return
    fi
    dev=$(losetup -f --show "$img" 2>/dev/null) && echo "$dev" >"$dir/$name.loop" || dev=$img
    if timeout 20 $mount "$dev" "$dir/$name" >/dev/null 2>&1 && mounted "$dir/$name"; then
        ok "$name" "$dir/$name"
    else
        skip "$name" "$mount failed"
    fi
}
if ! want exfat; then
    :
elif have mkfs.exfat && have mount.exfat-fuse; then
    image exfat mkfs.exfat mount.exfat-fuse
else
    skip exfat "needs exfatprogs and exfat-fuse"
fi
if ! want ntfs; then
    :
elif have mkntfs && have ntfs-3g; then
    image ntfs "mkntfs -F -Q -q" ntfs-3g
else
    skip ntfs "needs ntfs-3g"
fi

# sshfs: sshd on a free port of 127.0.0.1 that knows only a key made here.
if ! want sshfs; then
    :
elif have sshd && have sshfs && have ssh-keygen; then
    s="$dir/ssh"
    mkdir -p "$s" "$dir/sshfs" "$dir/sshfs-data" /run/sshd
    port=$(freePort)
    rm -f "$s/host" "$s/host.pub" "$s/client" "$s/client.pub"
    ssh-keygen -q -t ed25519 -N '' -f "$s/host" && ssh-keygen -q -t ed25519 -N '' -f "$s/client"
    cp "$s/client.pub" "$s/authorized_keys"
    cat >"$s/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $s/host
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized_keys
PermitRootLogin prohibit-password
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
Subsystem sftp internal-sftp
CONF
    attach() {
        timeout 20 sshfs -p "$port" -o "IdentityFile=$s/client,StrictHostKeyChecking=no" \
            -o "UserKnownHostsFile=/dev/null,BatchMode=yes,ConnectTimeout=10,LogLevel=ERROR" \
            "root@127.0.0.1:$dir/sshfs-data" "$dir/sshfs" 2>>"$s/log" && mounted "$dir/sshfs"
    }
    if timeout 20 "$(command -v sshd || echo /usr/sbin/sshd)" -f "$s/sshd_config" -E "$s/log" &&
        written "$s/sshd.pid" && listening "$port" && { attach || { sleep 1 && attach; }; }; then
        ok sshfs "$dir/sshfs"
    else
        skip sshfs "sshd or sshfs failed (see $s/log)"
    fi
else
    skip sshfs "needs openssh-server and sshfs"
fi

# Samba: smbd on 127.0.0.1 with one guest share, read through smbnetfs with a
# client configuration of its own. The client library dials port 445 whatever
# its configuration says, so the server listens there, on 127.0.0.1 only.
if ! want smb; then
    :
elif ! have smbd || ! have smbnetfs; then
    skip smb "needs samba and smbnetfs"
elif (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null; then
    skip smb "port 445 of 127.0.0.1 is taken by another server"
else
    b="$dir/samba"
    mkdir -p "$b"/{private,lock,state,cache,pid,ncalrpc,home/.smb} "$dir/smb" "$dir/smb-data"
    cat >"$b/smb.conf" <<CONF
[global]
    server role = standalone server
    smb ports = 445
    interfaces = lo
    bind interfaces only = yes
    disable netbios = yes
    private dir = $b/private
    lock directory = $b/lock
    state directory = $b/state
    cache directory = $b/cache
    pid directory = $b/pid
    ncalrpc dir = $b/ncalrpc
    log file = $b/log
    passdb backend = tdbsam:$b/private/passdb.tdb
    map to guest = Bad User
    load printers = no
    printcap name = /dev/null
[backup]
    path = $dir/smb-data
    read only = no
    guest ok = yes
    force user = root
CONF
    cat >"$b/home/.smb/smb.conf" <<CONF
[global]
    client min protocol = SMB2
CONF
    cat >"$b/home/.smb/smbnetfs.conf" <<CONF
auth "guest" ""
host 127.0.0.1 visible=true
smb_query_browsers false
show_hidden_hosts true
CONF
    chmod 600 "$b/home/.smb/smbnetfs.conf"
    if timeout 20 smbd -D -s "$b/smb.conf"; then
        if written "$b/pid/smbd.pid" && listening 445 && HOME="$b/home" timeout 20 smbnetfs -o "config=$b/home/.smb/smbnetfs.conf" \
            "$dir/smb" && mounted "$dir/smb" &&
            timeout 20 bash -c "until ls '$dir/smb/127.0.0.1/backup' >/dev/null 2>&1; do sleep 0.2; done"; then
            ok smb "$dir/smb/127.0.0.1/backup"
        else
            skip smb "smbnetfs could not reach the share (see $b/log)"
        fi
    else
        skip smb "smbd did not start"
    fi
fi
exit 0
