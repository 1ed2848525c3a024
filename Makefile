# The two commands of a fresh machine: `make run` and `make test`.
# Both install the Debian packages they miss, then build.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
RELEASE_DIR := build/release
BENCH_DIR := build/bench
WIN32_DIR := build/win32
DEB_DIR := build/deb

export ASAN_OPTIONS := detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1

.PHONY: run test bench win32 deb clean

test:
	scripts/install-deps.sh test
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DSEESAW_SANITIZE=ON -DSEESAW_QT=ON
	cmake --build $(TEST_DIR) -j$(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)
# The end-to-end scenarios once more, against the program as it ships.
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSEESAW_TESTS=ON -DSEESAW_QT=ON
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target seesaw-troupe seesaw-fullstack wl_input
	cd $(RELEASE_DIR) && ctest -L e2e --output-on-failure -j$(JOBS)
	scripts/fuzz.sh 60
# The long run of a full stack, too slow under the sanitizers.
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target long_run_test
	$(RELEASE_DIR)/tests/robustness/long_run_test
# The Windows program under Wine, its cases compared with the test build's.
	$(MAKE) win32
	scripts/win32-test.sh $(WIN32_DIR) $(TEST_DIR)
# The Debian package: checked, installed, played and removed again.
	$(MAKE) deb
	tests/package/package-test.sh build/seesaw-troupe_*.deb $(RELEASE_DIR)/tests/wayland/wl_input

run:
	scripts/install-deps.sh run
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DSEESAW_TESTS=OFF -DSEESAW_QT=ON
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target seesaw-troupe
	scripts/run.sh $(RELEASE_DIR)/game/seesaw-troupe build/snapshots

bench:
	scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DSEESAW_BENCH=ON -DSEESAW_TESTS=OFF -DSEESAW_QT=ON
	cmake --build $(BENCH_DIR) -j$(JOBS)
	cd $(BENCH_DIR) && for b in bench/*_bench; do echo "== $$b"; ./$$b || exit 1; done
# The running program on a virtual desktop, against the floor client and
# beside two small desktop toys.
	/usr/bin/python3 bench/desktop_load.py --program $(BENCH_DIR)/game/seesaw-troupe --fullstack $(BENCH_DIR)/bench/seesaw-fullstack --floor $(BENCH_DIR)/bench/floor_client
# The same on a Wayland compositor with the layer shell (sway headless),
# against itself through XWayland.
	/usr/bin/python3 bench/wayland_load.py --program $(BENCH_DIR)/game/seesaw-troupe --fullstack $(BENCH_DIR)/bench/seesaw-fullstack

# seesaw-troupe.exe for 32-bit Windows, cross-built with mingw-w64: one
# static file, its icon in the resources.
win32:
	scripts/install-deps.sh win32
	cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSEESAW_QT=OFF -DSEESAW_TESTS=OFF -DSEESAW_WIN32_TESTS=ON
	cmake --build $(WIN32_DIR) -j$(JOBS)
	@echo "built $(WIN32_DIR)/seesaw-troupe.exe"

# build/seesaw-troupe_<version>_<arch>.deb, built with Debian's hardening
# flags; its library dependencies come from the binary (dpkg-shlibdeps).
deb:
	scripts/install-deps.sh deb
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=Release -DSEESAW_TESTS=OFF -DSEESAW_QT=ON \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
	  -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_DIR) -j$(JOBS)
	rm -f build/seesaw-troupe_*.deb $(DEB_DIR)/seesaw-troupe_*.deb
	cd $(DEB_DIR) && cpack
	mv $(DEB_DIR)/seesaw-troupe_*.deb build/
	@ls build/seesaw-troupe_*.deb

clean:
	rm -rf build
