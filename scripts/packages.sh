# Debian packages, sourced by the other scripts.
# To build the programs and the picture library.
BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libegl-dev libxkbcommon-dev
    libjpeg62-turbo-dev libexif-dev libpng-dev libgif-dev libwebp-dev libtiff-dev libheif-dev
    libasound2-dev libpulse-dev
    libfftw3-dev libsndfile1-dev libsoxr-dev libtomlplusplus-dev libmp3lame-dev
)
# What configuring the default preset needs beyond those: it declares the tests, whose
# frameworks and driver must be found even to build only the programs.
TEST_BUILD_PACKAGES=(libgtest-dev libgmock-dev python3)
# To build and run the tests: the frameworks, the real tools that make and read the test
# pictures and sounds and check the installed files, and an X server with a window manager (and
# the tools that ask them what is on screen) for the window's screenshots.
TEST_PACKAGES=(
    "${TEST_BUILD_PACKAGES[@]}"
    libjpeg-turbo-progs libimage-exiftool-perl imagemagick sox ffmpeg python3-pil
    webp libtiff-tools libheif-examples
    python3-mido python3-numpy fluidsynth fluid-soundfont-gm
    xvfb xauth openbox x11-utils fonts-dejavu-core desktop-file-utils appstream man-db bash-completion
    pulseaudio pulseaudio-utils libasound2-plugins
    pipewire pipewire-bin wireplumber dbus-daemon
)
# Unpacked into the build folder by scripts/unpack-sound-servers rather than installed, since
# it conflicts with pulseaudio: PipeWire's PulseAudio server.
UNPACKED_TEST_PACKAGES=(pipewire-pulse)
# To build the fuzz targets: clang and its sanitizer and libFuzzer runtimes, whichever version
# Debian's default clang is.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# The real tools fuzz/make-seeds makes the fuzz targets' seeds with.
FUZZ_SEED_PACKAGES=(
    sox ffmpeg libjpeg-turbo-progs libimage-exiftool-perl imagemagick webp libtiff-tools libheif-examples python3
)
# To make the Debian package: dpkg-shlibdeps computes its dependencies and needs file to find
# the programs among the installed files.
PACKAGE_PACKAGES=(dpkg-dev file)
# To check the package: lintian, and hardening-check (in devscripts) for the hardening flags.
PACKAGE_CHECK_PACKAGES=(lintian devscripts)
# The encoders' own programs are the floors of the encoded outputs; the window's start-up is
# timed on an X server of the benchmark's own, watched through libxcb.
BENCH_PACKAGES=(libbenchmark-dev libjpeg-turbo-progs opus-tools vorbis-tools flac lame xvfb libxcb1-dev)
