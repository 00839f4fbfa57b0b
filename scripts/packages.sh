# Debian packages, sourced by the other scripts.
# To build the programs and the picture library.
BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libegl-dev libxkbcommon-dev
    libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libasound2-dev
    libsndfile1-dev libsamplerate0-dev libtomlplusplus-dev
)
# To build and run the tests: the frameworks, and the real tools that make and read
# the test pictures and sounds.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev
    libjpeg-turbo-progs imagemagick sox ffmpeg python3
    python3-mido python3-numpy fluidsynth fluid-soundfont-gm
    xvfb xauth desktop-file-utils
    clang-14 libclang-rt-14-dev
)
BENCH_PACKAGES=(libbenchmark-dev libjpeg-turbo-progs)
