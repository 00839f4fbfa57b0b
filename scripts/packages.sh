# Debian packages, sourced by the other scripts.
# To build the programs and the picture library.
BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libegl-dev libxkbcommon-dev
    libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libasound2-dev
)
# To build and run the tests: the frameworks, the real tools that make and read the test
# pictures and sounds, and an X server with a window manager (and the tools that ask them what
# is on screen) for the window's screenshots.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev
    libjpeg-turbo-progs imagemagick sox ffmpeg python3
    xvfb xauth openbox x11-utils fonts-dejavu-core desktop-file-utils
    clang-14 libclang-rt-14-dev
)
BENCH_PACKAGES=(libbenchmark-dev libjpeg-turbo-progs)
