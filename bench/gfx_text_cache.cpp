// The graphics layer's hash cache at the text-measure cache's size (65535 slots) against
// std::unordered_map<std::string, float> holding the same 2,000 keys of 20 to 40 bytes:
// one unit fetches every key once, in a shuffled order, and sums the values; both sides'
// sums are checked equal before timing. A second row times the fetch's hash alone.
//
//   build/bench/bench/bench_gfx_text_cache [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/value.h"
#include "graphics/gfx/cache.h"
#include "graphics/gfx/text.h"

namespace {

constexpr uint32_t kKeys = 2000;

struct Keys {
    std::vector<std::string> keys;
    Keys() {
        uint32_t seed = 2463534242u;
        auto next = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            return seed;
        };
        for (uint32_t i = 0; i < kKeys; i++) {
            // Like measure keys: UTF-16 text, then length, font, size word and scale.
            std::string key(20 + next() % 21, '\0');
            for (char &c : key)
                c = char(next() % 3 == 0 ? 0 : 'a' + next() % 26);
            keys.push_back(key);
        }
        for (uint32_t i = kKeys - 1; i > 0; i--)
            std::swap(keys[i], keys[next() % (i + 1)]);
    }
};

void BM_Fetch(benchmark::State &state) {
    Keys keys;
    QKGfxCacheRef cache = nullptr;
    if (!QKGfxCacheCreate(kQKGfxTextCacheSlots, kQKGfxTextCacheMaximumEntries, kQKGfxTextCacheByteBudget, cache)) {
        state.SkipWithError("no cache");
        return;
    }
    std::unordered_map<std::string, float> map;
    for (uint32_t i = 0; i < kKeys; i++) {
        float value = float(i) * 0.5f;
        void *block = nullptr;
        if (!QKMemoryAllocateCopy(keys.keys[i].data(), keys.keys[i].size(), block)) {
            state.SkipWithError("no memory");
            return;
        }
        QKGfxCacheStore(cache, block, uint32_t(keys.keys[i].size()), &value, 4);
        map[keys.keys[i]] = value;
    }
    auto engine = [&] {
        float sum = 0;
        for (const std::string &key : keys.keys) {
            const void *found = QKGfxCacheFetch(cache, key.data(), uint32_t(key.size()));
            float value = 0;
            if (found != nullptr)
                memcpy(&value, found, 4);
            sum += value;
        }
        return sum;
    };
    auto baseline = [&] {
        float sum = 0;
        for (const std::string &key : keys.keys) {
            auto found = map.find(key);
            sum += found != map.end() ? found->second : 0;
        }
        return sum;
    };
    if (engine() != baseline() || cache->entry_count != kKeys) {
        state.SkipWithError("the cache's answers differ from the map's");
        return;
    }
    if (state.range(0) == 0) {
        QKBenchPair(state,
                    {"QKGfxCacheFetch of 20-40-byte keys, 2,000 held", "std::unordered_map<std::string, float>::find",
                     kKeys, 0},
                    QK_BENCH_SIDE(engine()), QK_BENCH_SIDE(baseline()));
    } else {
        // What the fetch's FNV-1a alone costs over the same keys.
        auto hashes = [&] {
            uint32_t sum = 0;
            for (const std::string &key : keys.keys)
                sum += QKGfxCacheHash(key.data(), uint32_t(key.size()));
            return sum;
        };
        QKBenchPair(state,
                    {"QKGfxCacheHash (FNV-1a) of the same keys", "std::unordered_map<std::string, float>::find",
                     kKeys, 0},
                    QK_BENCH_SIDE(hashes()), QK_BENCH_SIDE(baseline()));
    }
    QKGfxCacheDestroy(cache);
}
QK_BENCH_ROW(BM_Fetch, "TextCacheFetch/UnorderedMap")->Arg(0);
QK_BENCH_ROW(BM_Fetch, "TextCacheHash/UnorderedMap")->Arg(1);

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, nullptr, nullptr); }
