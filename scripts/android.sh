#!/usr/bin/env bash
# Packages the browser version as an Android app (build/android/gulpo.apk): a full-screen
# WebView that serves the page from the package, with a bridge for the back key, the screen and
# the reminder. Built with Debian's tools only: smali
# assembles its classes, aapt packs, zipalign aligns, apksigner signs and verifies.
#   android.sh [--site FOLDER]   FOLDER: an already built web site (default: build it now)
# Signing: a debug key is made once under build/android/ with a random password kept beside it
# (mode 600). For a release, name your own key in GULPO_ANDROID_KEYSTORE, GULPO_ANDROID_KEY_ALIAS
# and GULPO_ANDROID_KEYSTORE_PASS: the checkout must then be committed (the version is its commit).
# Version: the code is the number of commits up to HEAD, so every later release has a greater one
# (GULPO_ANDROID_VERSION_CODE overrides it; a debug build outside a git checkout is 1); the name
# is 0.1.<code>.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
site=""
while [ $# -gt 0 ]; do
  case "$1" in
    --site) site="$2"; shift ;;
    *) echo "usage: android.sh [--site FOLDER]" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$site" ]; then
  "$root/scripts/install-deps.sh" web android
  site="$("$root/scripts/web-build.sh")"
fi
out="$root/build/android"
framework=/usr/share/android-framework-res/framework-res.apk
work="$out/work"
rm -rf "$work"
mkdir -p "$work/assets/www" "$work/res/mipmap"

# The page and the game; the source of the icon and the build's version file stay out.
for f in "$site"/*; do
  case "$(basename "$f")" in icon.svg | version.txt) ;; *) cp "$f" "$work/assets/www/" ;; esac
done
cp -r "$root/android/res/." "$work/res/"
cp "$site/icon-192.png" "$work/res/mipmap/ic_launcher.png"

keystore="${GULPO_ANDROID_KEYSTORE:-}"
code="${GULPO_ANDROID_VERSION_CODE:-}"
if [ -z "$code" ]; then
  code="$(git -C "$root" rev-list --count HEAD 2>/dev/null || true)"
  # A debug build from an exported tree (no history) is version 1; a release needs its number.
  if [ -z "$code" ] && [ -z "$keystore" ]; then code=1; fi
fi
if ! [[ "$code" =~ ^[1-9][0-9]{0,8}$ ]]; then
  echo "android.sh: no version code (not a git checkout? set GULPO_ANDROID_VERSION_CODE to 1..999999999)" >&2
  exit 2
fi
if [ -n "$keystore" ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "android.sh: a release is made from committed code only (its version is the commit count)" >&2
  exit 2
fi

smali assemble --api 24 -o "$work/classes.dex" "$root/android/smali"
# Debian's framework resources are API 29's: the manifest uses no attribute newer than that, and
# the target (35) is a number aapt passes on.
aapt package -f -M "$root/android/AndroidManifest.xml" -S "$work/res" -A "$work/assets" -I "$framework" \
  --version-code "$code" --version-name "0.1.$code" --replace-version -F "$work/unsigned.apk" >/dev/null
(cd "$work" && aapt add -f unsigned.apk classes.dex >/dev/null)
zipalign -f -p 4 "$work/unsigned.apk" "$work/aligned.apk"

alias="${GULPO_ANDROID_KEY_ALIAS:-gulpo}"
if [ -z "$keystore" ]; then
  keystore="$out/debug.keystore"
  pass_file="$out/debug.keystore.pass"
  if [ ! -f "$keystore" ] || [ ! -f "$pass_file" ]; then
    rm -f "$keystore" "$pass_file"
    (umask 077 && head -c 24 /dev/urandom | base64 | tr -d '/+=' >"$pass_file")
    GULPO_ANDROID_KEYSTORE_PASS="$(cat "$pass_file")" keytool -genkeypair -keystore "$keystore" \
      -storepass:env GULPO_ANDROID_KEYSTORE_PASS -alias "$alias" -keyalg RSA -keysize 2048 \
      -validity 10000 -dname "CN=Gulpo debug" >/dev/null 2>&1
  fi
  GULPO_ANDROID_KEYSTORE_PASS="$(cat "$pass_file")"
fi
if [ -z "${GULPO_ANDROID_KEYSTORE_PASS:-}" ]; then
  echo "android.sh: GULPO_ANDROID_KEYSTORE_PASS must hold the password of $keystore" >&2
  exit 2
fi
export GULPO_ANDROID_KEYSTORE_PASS
apksigner sign --ks "$keystore" --ks-key-alias "$alias" --ks-pass env:GULPO_ANDROID_KEYSTORE_PASS \
  --out "$out/gulpo.apk" "$work/aligned.apk"
rm -rf "$work"

# What can be checked without a device.
apksigner verify "$out/gulpo.apk"
echo "apksigner: the signature verifies"
mkdir -p "$work"
unzip -p "$out/gulpo.apk" classes.dex >"$work/classes.dex"
# Into a file first: grep -q stops reading at its match, and under pipefail dexdump's broken pipe
# would then count as a missing class.
dexdump "$work/classes.dex" >"$work/classes.txt"
# Each class, and the handlers the phone calls: back, a killed renderer, the alarm, the bridge.
for class in MainActivity AssetClient Bridge BackAnswer UiTask SafeArea Reminders ReminderReceiver; do
  grep -q "Lba/gulpo/app/$class;" "$work/classes.txt" || { echo "android.sh: $class is missing" >&2; exit 1; }
done
# dexdump lists "Class descriptor", then the superclass, then each method's name.
handler() {
  local super="${3:-}"
  awk -v c="Lba/gulpo/app/$1;" -v m="'$2'" -v s="$super" '
    /Class descriptor/ { cls = ($4 == "\047" c "\047") }
    cls && /Superclass/ { sup = $3 }
    cls && /name/ && $3 == m { found = 1 }
    END { exit !(found && (s == "" || sup == "\047" s "\047")) }' "$work/classes.txt" ||
    { echo "android.sh: $1.$2 is missing${super:+ (or $1 does not extend $super)}" >&2; exit 1; }
}
handler MainActivity onBackPressed "Landroid/app/Activity;"
handler AssetClient onRenderProcessGone "Landroid/webkit/WebViewClient;"
handler ReminderReceiver onReceive "Landroid/content/BroadcastReceiver;"
handler Reminders schedule
grep -q "Landroid/app/AlarmManager;.set:(IJLandroid/app/PendingIntent;)V" <(dexdump -d "$work/classes.dex") ||
  { echo "android.sh: no alarm is set for the reminder" >&2; exit 1; }
# The page reaches only methods marked for it.
[ "$(dexdump -a "$work/classes.dex" | grep -c "Landroid/webkit/JavascriptInterface;")" -ge 7 ] ||
  { echo "android.sh: the bridge's methods are not all marked @JavascriptInterface" >&2; exit 1; }
rm -rf "$work"
aapt dump badging "$out/gulpo.apk" | grep -E "^(package|application-label|launchable-activity|sdkVersion|targetSdkVersion)"
target="$(aapt dump badging "$out/gulpo.apk" | sed -n "s/^targetSdkVersion:'\([0-9]*\)'/\1/p")"
[ "$target" = 35 ] || { echo "android.sh: the target must be API 35, not ${target:-none}" >&2; exit 1; }
aapt dump xmltree "$out/gulpo.apk" AndroidManifest.xml | grep -q '="\.ReminderReceiver"' ||
  { echo "android.sh: the manifest declares no ReminderReceiver" >&2; exit 1; }
# The network (the leaderboard), the buzz and the reminder: nothing else.
permissions="$(aapt dump permissions "$out/gulpo.apk" | sed -n "s/^uses-permission: name='\([^']*\)'.*/\1/p" | sort | paste -sd ' ')"
expected="android.permission.INTERNET android.permission.POST_NOTIFICATIONS android.permission.VIBRATE"
if [ "$permissions" != "$expected" ]; then
  echo "android.sh: the package must ask for $expected, not: ${permissions:-nothing}" >&2
  exit 1
fi
echo "permissions: $permissions"
# The page's origin is the one the README tells the service to allow.
page="$(sed -n 's|.*const-string v1, "\(https://[^/"]*\)/index.html"$|\1|p' "$root/android/smali/ba/gulpo/app/MainActivity.smali")"
if [ -z "$page" ] || ! grep -qF -- "--allow-origin $page" "$root/README.md"; then
  echo "android.sh: the README's --allow-origin example must name the page's origin (${page:-not found})" >&2
  exit 1
fi
echo "page origin: $page (allowed in the README's example)"
echo "$out/gulpo.apk ($(du -h "$out/gulpo.apk" | cut -f1))"
