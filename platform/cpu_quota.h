// The processors a control group's CPU quota allows the process, which may be fewer than those
// its affinity mask names (a container given "2 CPUs" on a machine of 16): threads past the
// quota only wait for their turn. Read from the cgroup files, version 2 (cpu.max) or version 1
// (cpu.cfs_quota_us and cpu.cfs_period_us), of the process's group and each group above it.
#ifndef DIZ10OVA_PLATFORM_CPU_QUOTA_H_
#define DIZ10OVA_PLATFORM_CPU_QUOTA_H_

namespace diz {

// The processors the tightest quota allows, rounded up, or 0 where no quota is set or none can
// be read. `self_cgroup` is /proc/self/cgroup, `mounts` the folder the cgroup file systems are
// mounted under (/sys/fs/cgroup); tests point both at files of their own.
int QuotaProcessors(const char* self_cgroup, const char* mounts);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_CPU_QUOTA_H_
