// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Per-call cost of the text rules, and of one load and one save on a small and on a huge file: the two
// file sizes must cost about the same, since only the seventeen field bytes are ever read or written.

#include "field_text.h"
#include "save_state_fields.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace tarkanis;
namespace fs = std::filesystem;

void parseNumberCost(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseNumber(text));
}
BENCHMARK_CAPTURE(parseNumberCost, whole, std::string("12345"));
BENCHMARK_CAPTURE(parseNumberCost, fraction, std::string("123.45"));
BENCHMARK_CAPTURE(parseNumberCost, exponent, std::string("1.5e3"));
BENCHMARK_CAPTURE(parseNumberCost, blanks, std::string(" 2 45 7 "));
BENCHMARK_CAPTURE(parseNumberCost, hex, std::string("&HFFFF"));
BENCHMARK_CAPTURE(parseNumberCost, letters, std::string("abc"));
BENCHMARK_CAPTURE(parseNumberCost, beyond_a_double, std::string("1e400"));

void formatNumberCost(benchmark::State& state, double number)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(formatNumber(number));
}
BENCHMARK_CAPTURE(formatNumberCost, power, 32767.0);
BENCHMARK_CAPTURE(formatNumberCost, score, 3276700.0);
BENCHMARK_CAPTURE(formatNumberCost, fraction, 123.45);
BENCHMARK_CAPTURE(formatNumberCost, third, 1.0 / 3);
BENCHMARK_CAPTURE(formatNumberCost, huge, 1e20);

void clampPowerTextCost(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(clampPowerText(text, PowerLimit));
}
BENCHMARK_CAPTURE(clampPowerTextCost, in_range, std::string("12345"));
BENCHMARK_CAPTURE(clampPowerTextCost, above, std::string("40000"));
BENCHMARK_CAPTURE(clampPowerTextCost, negative, std::string("-5"));
BENCHMARK_CAPTURE(clampPowerTextCost, letters, std::string("12abc"));

// A save-state file of the given size in a directory of its own, removed afterwards. Only the first
// 10 KiB hold data; the rest of a large file is a hole, so that 1 GiB costs no disk space.
class ScratchFile {
public:
    explicit ScratchFile(std::uintmax_t size)
    {
        std::string pattern = (fs::temp_directory_path() / "tarkanis-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        m_dir = pattern;
        m_path = m_dir / "state.zst";
        std::vector<char> head(10 * 1024);
        for (std::size_t i = 0; i < head.size(); ++i)
            head[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        std::ofstream(m_path, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
        fs::resize_file(m_path, size);
    }
    ~ScratchFile() { fs::remove_all(m_dir); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_dir;
    fs::path m_path;
};

constexpr std::int64_t SmallFile = 10 * 1024;
constexpr std::int64_t LargeFile = std::int64_t { 1 } << 30;

void readSaveStateCost(benchmark::State& state)
{
    const ScratchFile file(static_cast<std::uintmax_t>(state.range(0)));
    for (auto _ : state) {
        // Not const: newer Google Benchmarks deprecate keeping a const value, which they cannot pin.
        Result<ExpectedFile, SaveStateError> loaded = tryReadSaveState(file.path());
        if (!loaded) {
            state.SkipWithError(loaded.error().what());
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(readSaveStateCost)->Arg(SmallFile)->Arg(LargeFile)->Unit(benchmark::kMicrosecond);

// One load and one save, as the editor does them (the save expects the stamp the load gave); the save
// waits for the storage device (fsync), so the wall-clock time is the one that counts.
void readAndWriteSaveStateCost(benchmark::State& state)
{
    const ScratchFile file(static_cast<std::uintmax_t>(state.range(0)));
    std::int16_t score = 0;
    for (auto _ : state) {
        Result<ExpectedFile, SaveStateError> loaded = tryReadSaveState(file.path());
        if (!loaded) {
            state.SkipWithError(loaded.error().what());
            break;
        }
        SaveStateValues& values = loaded.value().values;
        values.Score = ++score; // a save that changes a byte, as a real one does
        const Result<ExpectedFile, SaveStateError> saved = trySaveState(file.path(), values, loaded.value());
        if (!saved) {
            state.SkipWithError(saved.error().what());
            break;
        }
    }
}
BENCHMARK(readAndWriteSaveStateCost)
    ->Arg(SmallFile)
    ->Arg(LargeFile)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
