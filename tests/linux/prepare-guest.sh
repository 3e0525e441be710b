#!/bin/bash
# Fetches what the QEMU guest of the Linux integration test boots: the kernel
# of Debian's linux-image package (as an uncompressed vmlinux, which boots
# about twice as fast as the bzImage under software emulation), its config,
# and the virtio modules that carry the report out of the guest. Only those
# files are unpacked; nothing is installed and /boot is not touched.
#
# This is an install step: it reaches the Debian archive through apt-get
# download. The test itself never does. It runs `apt-get update` itself
# (as root) when apt does not know the kernel package yet.
#
# Usage: tests/linux/prepare-guest.sh [GUEST_DIR]   (default: build/linux-guest)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
guest_dir=${1:-$here/../../build/linux-guest}
mkdir -p "$guest_dir"
guest_dir=$(cd "$guest_dir" && pwd)

# The module names the guest's init loads, in dependency order.
modules=(virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci virtio_console)

# The package the metapackage points at names the kernel's ABI version.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
package=$(kernel_package)
if [ -z "$package" ] && [ "$(id -u)" = 0 ]; then
  apt-get update -q >/dev/null
  package=$(kernel_package)
fi
if [ -z "$package" ]; then
  echo "prepare-guest: no linux-image package known to apt; run apt-get update first" >&2
  exit 1
fi

if [ -f "$guest_dir/ready" ] && [ "$(cat "$guest_dir/ready")" = "$package" ]; then
  echo "prepare-guest: $package already in $guest_dir"
  exit 0
fi

work=$(mktemp -d "$guest_dir/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && apt-get download -q "$package")
deb=$(ls "$work"/*.deb)

# Unpack only the kernel, its config and the modules named above.
patterns=('./boot/vmlinuz-*' './boot/config-*')
for m in "${modules[@]}"; do patterns+=("*/$m.ko" "*/$m.ko.xz"); done
mkdir "$work/root"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/root" --wildcards "${patterns[@]}" 2>/dev/null || true

vmlinuz=$(ls "$work"/root/boot/vmlinuz-* 2>/dev/null | head -n1)
config=$(ls "$work"/root/boot/config-* 2>/dev/null | head -n1)
if [ -z "$vmlinuz" ] || [ -z "$config" ]; then
  echo "prepare-guest: $deb holds no kernel" >&2
  exit 1
fi

rm -rf "$guest_dir/modules"
mkdir -p "$guest_dir/modules"
for m in "${modules[@]}"; do
  found=$(find "$work/root" -name "$m.ko" -o -name "$m.ko.xz" | head -n1)
  if [ -z "$found" ]; then
    # Built into this kernel: nothing to load.
    continue
  fi
  case "$found" in
    *.xz) xz -dc "$found" >"$guest_dir/modules/$m.ko" ;;
    *) cp "$found" "$guest_dir/modules/$m.ko" ;;
  esac
done
printf '%s\n' "${modules[@]}" >"$guest_dir/modules/order"

# The bzImage carries the kernel as one compressed ELF image after its setup
# code: find the stream's magic, decompress from there and keep the first
# result that is an ELF file.
extract_vmlinux() {
  local image=$1 out=$2 magic tool offset
  for pair in "xz:\xfd7zXZ\x00" "gzip:\x1f\x8b\x08" "zstd:\x28\xb5\x2f\xfd" "lzma:\x5d\x00\x00\x00"; do
    tool=${pair%%:*}
    magic=${pair#*:}
    command -v "$tool" >/dev/null || continue
    for offset in $(LC_ALL=C grep -obUaP "$magic" "$image" | cut -d: -f1); do
      tail -c +"$((offset + 1))" "$image" | "$tool" -dc >"$out" 2>/dev/null || true
      if [ "$(head -c 4 "$out" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        return 0
      fi
    done
  done
  return 1
}

if extract_vmlinux "$vmlinuz" "$work/vmlinux"; then
  mv "$work/vmlinux" "$guest_dir/vmlinux"
else
  echo "prepare-guest: could not unpack vmlinux; the test boots the bzImage" >&2
  rm -f "$guest_dir/vmlinux"
fi
cp "$vmlinuz" "$guest_dir/vmlinuz"
cp "$config" "$guest_dir/config"
echo "$package" >"$guest_dir/ready"
echo "prepare-guest: $package ready in $guest_dir"
