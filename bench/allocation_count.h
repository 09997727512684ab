// Every heap allocation of the process goes through these, so that a run can count them:
// include this header in one source file of a benchmark program and read
// QKBenchAllocations() before and after the work. Include it after the other headers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

static std::atomic<uint64_t> s_bench_allocations{0};

extern "C" void *malloc(size_t size) {
    s_bench_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size) {
    s_bench_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, size_t size) {
    s_bench_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
extern "C" void free(void *block) {
    __libc_free(block);
}

inline uint64_t QKBenchAllocations() {
    return s_bench_allocations.load(std::memory_order_relaxed);
}
