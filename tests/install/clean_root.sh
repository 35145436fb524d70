# A root that holds only Debian's pristine users and groups, an empty
# package database and the programs a maintainer script may call, for
# `dpkg --root` to install the package into. Sourced by the package test.

# Copies files to the same paths under ROOT, as their targets, and with each
# program and library the libraries it loads.
copy_into() {
  local root=$1 file library
  shift
  (($# > 0)) || return 0
  cp -L --parents "$@" "$root"
  for file in "$@"; do
    cmp -s -n4 "$file" <(printf '\177ELF') || continue
    for library in $(ldd "$file" | grep -oE '/[^ ]+'); do
      [[ -e $root$library ]] || copy_into "$root" "$library"
    done
  done
}

# make_clean_root ROOT PROGRAM... : the root, with the shell and PROGRAMs.
make_clean_root() {
  local root=$1 folder
  shift
  # Debian 12's merged /usr.
  mkdir -p "$root"/usr/{bin,sbin,lib,lib64} "$root"/etc "$root"/run "$root"/var/lib/dpkg/{info,updates,triggers} "$root"/tmp
  for folder in bin sbin lib lib64; do
    ln -s "usr/$folder" "$root/$folder"
  done
  cp /usr/share/base-passwd/passwd.master "$root/etc/passwd"
  cp /usr/share/base-passwd/group.master "$root/etc/group"
  touch "$root"/var/lib/dpkg/{status,available}
  mkdir "$root/dev"
  mknod -m 666 "$root/dev/null" c 1 3
  copy_into "$root" /bin/sh "$@"
}

# The files of installed Debian packages, copied to ROOT.
copy_packages() {
  local root=$1 file files=()
  shift
  while IFS= read -r file; do
    [[ -f $file ]] && files+=("$file")
  done < <(dpkg -L "$@")
  copy_into "$root" "${files[@]}"
}

# Installs the package into ROOT as dpkg does, its scripts run in the root;
# what dpkg said, of the dependencies the root lacks too, only when it fails.
install_into() {
  local root=$1 deb=$2 said
  said=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$root" --force-depends --force-bad-path \
    --log=/dev/null -i "$deb" 2>&1) || { echo "$said" >&2; return 1; }
}
