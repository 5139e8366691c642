/*
 * Tests how many processors the CPU quota of a process allows. Each case lays out a self-cgroup
 * file and a tree of cgroup files in a ToolSandbox, then gives both paths to QuotaProcessors. The
 * answer is the quota divided by the period, rounded up, with 0 for no quota.
 */
#include "platform/cpu_quota.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tool_runner.h"

namespace diz {
namespace {

// A process's /proc/self/cgroup and the cgroup files under a mount folder, laid out in a
// folder of their own: the quota must be found as the system lays it out.
TEST(QuotaProcessors, TakesTheTightestQuotaOfTheGroupAndThoseAboveIt) {
  struct Case {
    const char* name;
    std::string selfCgroup;
    std::map<std::string, std::string> files;  // below the mount folder
    int processors;
  };
  // 250000 over 100000 is 2.5 and gives 3. Where a group allows 4 and its parent 1, the answer is
  // 1. A quota of max or -1 sets no limit, and cpuset must not be taken for cpu even though files
  // for cpu exist.
  const Case cases[] = {
      {"no quota", "0::/a\n", {{"cpu.max", "max 100000\n"}, {"a/cpu.max", "max 100000\n"}}, 0},
      {"two and a half, rounded up", "0::/a/b\n", {{"a/b/cpu.max", "250000 100000\n"}}, 3},
      {"a group above is tighter",
       "0::/a/b\n",
       {{"a/cpu.max", "100000 100000\n"}, {"a/b/cpu.max", "400000 100000\n"}},
       1},
      {"a container sees only its root", "0::/docker/x\n", {{"cpu.max", "200000 100000\n"}}, 2},
      {"version 2 beside version 1",
       "1:cpu:/\n0::/g\n",
       {{"unified/g/cpu.max", "50000 10000\n"}},
       5},
      {"version 1",
       "2:cpuacct:/\n1:cpu:/g\n",
       {{"cpu/g/cpu.cfs_quota_us", "150000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}},
       2},
      {"version 1 with cpuacct",
       "3:cpu,cpuacct:/g\n",
       {{"cpu/g/cpu.cfs_quota_us", "700000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}},
       7},
      {"version 1 without a quota",
       "1:cpu:/g\n",
       {{"cpu/g/cpu.cfs_quota_us", "-1\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}},
       0},
      {"a controller named like cpu",
       "1:cpuset:/g\n",
       {{"cpu/g/cpu.cfs_quota_us", "100000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}},
       0},
      {"no groups at all", "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.WriteFile("self-cgroup", c.selfCgroup);
    box.MakeDirectory("mounts");
    for (const auto& [path, text] : c.files) {
      std::string folder = "mounts";
      // Creates the folders from the top down: a/b/cpu.max needs mounts/a first and then
      // mounts/a/b.
      for (std::size_t slash = path.find('/'); slash != std::string::npos;
           slash = path.find('/', slash + 1)) {
        folder = "mounts/" + path.substr(0, slash);
        // Two files of a case can share a folder, which the first of them has already made.
        if (!box.Exists(folder)) box.MakeDirectory(folder);
      }
      box.WriteFile("mounts/" + path, text);
    }
    EXPECT_EQ(QuotaProcessors(box.PathOf("self-cgroup").c_str(), box.PathOf("mounts").c_str()),
              c.processors);
  }
}

}  // namespace
}  // namespace diz
