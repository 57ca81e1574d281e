// Measures the converter against the floor that its two fixed costs leave:
// reading the whole input, and writing the dump in 128-byte writes.
//
//   conversion_bench [WORK_DIR [RUNS]]
//
// For tables of 10 k, 100 k and 1 M synthetic actions it prints, as the
// median of RUNS runs (default 7; five times as many for 10 k, twice for
// 100 k): the conversion as a process (wall, CPU, peak resident memory), the
// floor in the same directory (64 KiB reads of the input, 128-byte writes of
// a file of the dump's size), and the load and the dump's text making in
// process (the dump into a sink that keeps nothing). Then one command of
// 4 M code units in an ISO-8859-1 locale for each mix of characters that
// the set has, characters that it lacks and unpaired surrogates (each of the
// last two written as "?"), against characters that the set has alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dump/text_dump.h"
#include "platform/env.h"
#include "support/env_wrapper.h"
#include "support/program_runner.h"
#include "table/action_file_reader.h"
#include "table/action_table.h"
#include "tools/synthetic_table.h"
#include "tools/table_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Die(const char* what) {
  std::perror(what);
  std::exit(1);
}

struct ProcessRun {
  bool ok = false;
  double wall = 0;
  double cpu = 0;
  long max_rss_kib = 0;
};

// Runs the converter in dir and waits for it; wall time includes the
// process's start and exit. ok is false when it did not exit with status 0.
ProcessRun RunConverter(const std::string& dir) {
  const a2t::testing::RunResult r = a2t::testing::RunProcess(dir);
  return {r.status == 0, r.seconds, r.cpu_seconds, r.max_rss_kib};
}

void WriteAll(int fd, const void* data, std::size_t n) {
  if (write(fd, data, n) != static_cast<ssize_t>(n)) Die("launcher pipe");
}

bool ReadAll(int fd, void* data, std::size_t n) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Starts the converter from a small process forked before the benchmark
// grows. A forked child counts its parent's resident pages until it execs,
// and the peak that wait4 reports includes them: started from the benchmark
// itself, which holds tables and their input, a small conversion would
// report the benchmark's memory instead of its own.
class Launcher {
 public:
  Launcher() {
    int requests[2], replies[2];
    if (pipe(requests) != 0 || pipe(replies) != 0) Die("pipe");
    pid_ = fork();
    if (pid_ < 0) Die("fork");
    if (pid_ == 0) {
      close(requests[1]);
      close(replies[0]);
      Serve(requests[0], replies[1]);
      _exit(0);
    }
    close(requests[0]);
    close(replies[1]);
    requests_ = requests[1];
    replies_ = replies[0];
  }
  ~Launcher() {
    close(requests_);  // the launcher sees the end of its requests and exits
    close(replies_);
    waitpid(pid_, nullptr, 0);
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  ProcessRun Run(const std::string& dir) {
    const std::size_t n = dir.size();
    WriteAll(requests_, &n, sizeof n);
    WriteAll(requests_, dir.data(), n);
    ProcessRun run;
    if (!ReadAll(replies_, &run, sizeof run)) {
      std::fprintf(stderr, "the launcher stopped\n");
      std::exit(1);
    }
    if (!run.ok) {
      std::fprintf(stderr, "the conversion failed\n");
      std::exit(1);
    }
    return run;
  }

 private:
  static void Serve(int requests, int replies) {
    std::size_t n;
    while (ReadAll(requests, &n, sizeof n)) {
      std::string dir(n, '\0');
      if (!ReadAll(requests, dir.data(), n)) return;
      const ProcessRun run = RunConverter(dir);
      WriteAll(replies, &run, sizeof run);
    }
  }

  pid_t pid_ = -1;
  int requests_ = -1;
  int replies_ = -1;
};

// The fixed costs alone: every input byte read in 64 KiB reads, and a file
// of the dump's size written in 128-byte writes.
double Floor(const std::string& dir, std::size_t dump_bytes) {
  const auto start = Clock::now();
  const int in = open((dir + "/actionname-e.dat").c_str(), O_RDONLY);
  if (in < 0) Die("open input");
  std::vector<char> buffer(64 * 1024);
  while (read(in, buffer.data(), buffer.size()) > 0) {
  }
  close(in);
  const int out = open((dir + "/floor.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) Die("open floor");
  const char block[128] = {};
  for (std::size_t left = dump_bytes; left > 0;) {
    const std::size_t n = std::min<std::size_t>(left, sizeof block);
    if (write(out, block, n) != static_cast<ssize_t>(n)) Die("write floor");
    left -= n;
  }
  close(out);
  return Seconds(start);
}

// The real platform, but the dump goes to a sink that only counts.
class SinkEnv final : public a2t::testing::EnvWrapper {
 public:
  SinkEnv() : EnvWrapper(a2t::platform::Env::Default()) {}

  std::size_t bytes = 0;

  a2t::platform::OpenedOutput CreateForWriting(const char*) override {
    a2t::platform::OpenedOutput opened;
    opened.file = std::make_unique<Sink>(bytes);
    return opened;
  }

 private:
  class Sink final : public a2t::platform::OutputFile {
   public:
    explicit Sink(std::size_t& bytes) : bytes_(bytes) {}
    a2t::IoCode Write(const void*, std::size_t n) override {
      bytes_ += n;
      return a2t::kIoOk;
    }
    a2t::IoCode Close() override { return a2t::kIoOk; }

   private:
    std::size_t& bytes_;
  };
};

// The time to take `bytes` of fresh memory from the platform in the arena's
// 1 MiB blocks, committed as the load commits them, and fill every byte once:
// the least that building a table of that size in memory can cost.
double FreshMemory(std::size_t bytes) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  a2t::platform::Env& env = a2t::platform::Env::Default();
  std::vector<void*> blocks;
  const auto start = Clock::now();
  for (std::size_t done = 0; done < bytes; done += kBlock) {
    void* block = env.AllocateZeroed(kBlock);
    if (block == nullptr) Die("fresh memory");
    env.HintPrefault(block, kBlock);
    std::memset(block, 1, kBlock);
    blocks.push_back(block);
  }
  const double seconds = Seconds(start);
  for (void* block : blocks) env.Release(block);
  return seconds;
}

struct InProcess {
  double load = 0;
  double dump = 0;
};

InProcess LoadAndDump(const std::string& dir) {
  SinkEnv env;
  a2t::TActionNameFile table(env);
  const std::string input = dir + "/actionname-e.dat";
  auto start = Clock::now();
  a2t::LoadFromFile(table, env, input.c_str());
  InProcess t;
  t.load = Seconds(start);
  start = Clock::now();
  a2t::SaveToTextFile(table, env, "unused");
  t.dump = Seconds(start);
  return t;
}

// The least and the greatest of a figure over the runs.
struct Spread {
  double low, high;
};

Spread SpreadOf(const std::vector<double>& v) {
  const auto [low, high] = std::minmax_element(v.begin(), v.end());
  return {*low, *high};
}

struct Row {
  int actions;
  int runs;
  double input_mb, dump_mb;
  double wall, cpu, floor;
  double rss_mb;
  double load_mbps, dump_mbps;
  // Each run's own conversion / floor and rates, to show how far they scatter.
  Spread ratio_spread, load_spread, dump_spread;
  std::size_t dump_writes;
};

Row Measure(Launcher& launcher, const std::string& root, int actions, int runs) {
  const std::string dir = root + "/" + std::to_string(actions);
  std::filesystem::create_directories(dir);
  const std::string input = a2t::tools::SyntheticTable(actions, 20261218);
  {
    std::FILE* f = std::fopen((dir + "/actionname-e.dat").c_str(), "wb");
    if (f == nullptr || std::fwrite(input.data(), 1, input.size(), f) != input.size()) Die("input");
    std::fclose(f);
  }
  std::vector<double> wall, cpu, floor, load, dump, ratio, load_rate, dump_rate;
  long rss = 0;
  std::size_t dump_bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const ProcessRun run = launcher.Run(dir);
    wall.push_back(run.wall);
    cpu.push_back(run.cpu);
    rss = std::max(rss, run.max_rss_kib);
    dump_bytes = std::filesystem::file_size(dir + "/actionname-e.txt");
    floor.push_back(Floor(dir, dump_bytes));
    const InProcess t = LoadAndDump(dir);
    load.push_back(t.load);
    dump.push_back(t.dump);
    ratio.push_back(wall.back() / floor.back());
    load_rate.push_back(static_cast<double>(input.size()) / 1e6 / t.load);
    dump_rate.push_back(static_cast<double>(dump_bytes) / 1e6 / t.dump);
  }
  std::filesystem::remove(dir + "/floor.txt");
  const double mb = 1e6;
  Row row{};
  row.actions = actions;
  row.runs = runs;
  row.input_mb = static_cast<double>(input.size()) / mb;
  row.dump_mb = static_cast<double>(dump_bytes) / mb;
  row.wall = Median(wall);
  row.cpu = Median(cpu);
  row.floor = Median(floor);
  row.rss_mb = static_cast<double>(rss) * 1024 / mb;
  row.load_mbps = row.input_mb / Median(load);
  row.dump_mbps = row.dump_mb / Median(dump);
  row.ratio_spread = SpreadOf(ratio);
  row.load_spread = SpreadOf(load_rate);
  row.dump_spread = SpreadOf(dump_rate);
  row.dump_writes = (dump_bytes + 127) / 128;
  return row;
}

// One action whose command is `units` code units of `pattern` repeated.
std::string OneCommand(const std::u16string& pattern, std::size_t units) {
  a2t::tools::RecordSpec action;
  for (std::size_t i = 0; i < units; ++i) action.cmd += pattern[i % pattern.size()];
  return a2t::tools::EncodeFile(1, {action});
}

// The median wall time of converting a one-command table of `pattern` in
// options' locale.
double CommandSeconds(const std::string& dir, const a2t::testing::RunOptions& options,
                      const std::u16string& pattern, int runs) {
  std::filesystem::create_directories(dir);
  a2t::testing::WriteWholeFile(dir + "/actionname-e.dat", OneCommand(pattern, 4 << 20));
  std::vector<double> wall;
  for (int i = 0; i < runs; ++i) {
    const a2t::testing::RunResult r = a2t::testing::RunProcess(dir, options);
    if (r.status != 0) Die("the conversion failed");
    wall.push_back(r.seconds);
  }
  return Median(wall);
}

// A long command in a locale that goes through iconv: whatever the mix of
// characters that the set has, characters that it lacks and unpaired
// surrogates (each of the last two a "?"), it must cost about what
// characters that the set has cost.
void MeasureLackingCharacters(const std::string& root, int runs) {
  const std::string locales = root + "/locales";
  std::filesystem::create_directories(locales);
  const std::string command =
      "localedef -c -i en_US -f ISO-8859-1 " + locales + "/latin1 >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  if (!std::filesystem::exists(locales + "/latin1/LC_CTYPE")) {
    std::printf("\n4 M-unit command: skipped, localedef could not build en_US.ISO-8859-1\n");
    return;
  }
  a2t::testing::RunOptions options;
  options.environment = {"LOCPATH=" + locales, "LC_ALL=latin1"};
  const struct {
    const char* what;
    std::u16string pattern;
  } mixes[] = {
      {"characters that the set has", u"\u00E9"},     {"characters that it lacks, as ?", u"\u4E00"},
      {"unpaired surrogates, as ?", u"\xD800"},       {"pairs that it lacks, as ?", u"\U0001F600"},
      {"a and euro signs alternating", u"a\u20AC"},   {"a and an unpaired surrogate", u"a\xDC00"},
      {"a and a pair that it lacks", u"a\U0001F600"},
  };
  std::printf("\none command of 4 M units in an ISO-8859-1 locale (medians of %d runs):\n", runs);
  double has = 0;
  int mix = 0;
  for (const auto& m : mixes) {
    const double t =
        CommandSeconds(root + "/mix" + std::to_string(mix++), options, m.pattern, runs);
    if (has == 0) has = t;
    std::printf("%-34s %8.3f s  (%.2f x)\n", m.what, t, t / has);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "bench-work";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  Launcher launcher;
  std::vector<Row> rows;
  // Small tables take milliseconds, where the machine's noise weighs most:
  // they get more runs.
  const struct {
    int actions;
    int runs_each;
  } sizes[] = {{10000, 5}, {100000, 2}, {1000000, 1}};
  for (const auto& size : sizes)
    rows.push_back(Measure(launcher, root, size.actions, runs * size.runs_each));

  std::printf("%9s %9s %9s %8s %8s %8s %7s %8s %9s %9s %9s\n", "actions", "input MB", "dump MB",
              "wall s", "cpu s", "floor s", "ratio", "RSS MB", "RSS/in", "load MB/s", "dump MB/s");
  for (const Row& r : rows) {
    std::printf("%9d %9.1f %9.1f %8.3f %8.3f %8.3f %7.2f %8.1f %9.2f %9.0f %9.0f\n", r.actions,
                r.input_mb, r.dump_mb, r.wall, r.cpu, r.floor, r.wall / r.floor, r.rss_mb,
                r.rss_mb / r.input_mb, r.load_mbps, r.dump_mbps);
  }
  const Row& big = rows.back();
  const Row& middle = rows[1];
  const Row& small = rows.front();
  std::printf("\n1 M / 10 k wall time: %.1f x (linear: 100 x); the floor's: %.1f x\n",
              big.wall / small.wall, big.floor / small.floor);
  std::printf("1 M / 100 k wall time: %.1f x (linear: 10 x); the floor's: %.1f x\n",
              big.wall / middle.wall, big.floor / middle.floor);
  std::printf(
      "1 M, each of its %d runs: conversion / floor %.2f-%.2f, load %.0f-%.0f MB/s, "
      "dump text %.0f-%.0f MB/s\n",
      big.runs, big.ratio_spread.low, big.ratio_spread.high, big.load_spread.low,
      big.load_spread.high, big.dump_spread.low, big.dump_spread.high);
  std::printf("1 M peak RSS: %.1f MB, budget 2.5 x input + 16 MiB = %.1f MB\n", big.rss_mb,
              2.5 * big.input_mb + 16.777216);
  std::printf("1 M dump: %zu block writes of 128 bytes or fewer\n", big.dump_writes);
  std::vector<double> fresh;
  for (int i = 0; i < runs; ++i) {
    fresh.push_back(FreshMemory(static_cast<std::size_t>(big.rss_mb * 1e6)));
  }
  const double t = Median(fresh);
  std::printf(
      "fresh memory: committing %.0f MB (the 1 M run's peak RSS) as the load does and "
      "filling it takes %.3f s, so no load of its %.1f MB input can beat %.0f MB/s here\n",
      big.rss_mb, t, big.input_mb, big.input_mb / t);
  MeasureLackingCharacters(root, runs * 3);
  std::filesystem::remove_all(root);
  return 0;
}
