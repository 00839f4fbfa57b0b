# Debian packages, sourced by the other scripts.
# To build the programs and the picture library.
BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libegl-dev libxkbcommon-dev
    libjpeg62-turbo-dev libexif-dev libpng-dev libgif-dev libwebp-dev libtiff-dev libheif-dev
    libasound2-dev
    libfftw3-dev
)
# To build and run the tests: the frameworks, and the real tools that make and read
# the test pictures and sounds.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev
    libjpeg-turbo-progs libimage-exiftool-perl imagemagick sox ffmpeg python3 python3-pil
    webp libtiff-tools libheif-examples
    xvfb xauth desktop-file-utils
    clang-14 libclang-rt-14-dev
    pulseaudio pulseaudio-utils libasound2-plugins
    pipewire pipewire-bin wireplumber dbus-daemon
)
# Unpacked into the build folder by scripts/unpack-sound-servers rather than installed, since
# they conflict with pulseaudio: PipeWire's ALSA plugin and its PulseAudio server.
UNPACKED_TEST_PACKAGES=(pipewire-alsa pipewire-pulse)
# To build the fuzz targets and make their seeds.
FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
    sox libjpeg-turbo-progs libimage-exiftool-perl imagemagick webp libtiff-tools libheif-examples python3
)
BENCH_PACKAGES=(libbenchmark-dev libjpeg-turbo-progs)
