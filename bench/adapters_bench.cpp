// Decoding, encoding and the MAC list on generated adapter lists shaped like
// Windows PowerShell's output. Each reports bytes per second of input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "document/writer.h"
#include "hostinfo/adapter_json.h"
#include "hostinfo/identity.h"
#include "hostinfo/pci.h"

namespace {

// The i-th adapter's name as ConvertTo-Json prints it: plain ASCII, or, with
// `mixed`, in turn ASCII, accented Latin, CJK, and names holding characters
// the document must escape (<, >, & as PowerShell escapes them; U+2028 raw).
std::string adapterName(int i, bool mixed) {
    static const char* const kNames[] = {
        "Ethernet %d",
        "R\xC3\xA9seau sans fil \xE2\x80\x93 B\xC3\xBCro %d",
        "\xE4\xBB\xA5\xE5\xA4\xAA\xE7\xBD\x91 %d \xE6\x97\xA0\xE7\xBA\xBF\xE5\xB1\x80\xE5\x9F\x9F\xE7\xBD\x91",
        "O'Neil \\u003cUSB\\u003e \\u0026 Co. %d\xE2\x80\xA8"
        "dock",
    };
    char name[96];
    std::snprintf(name, sizeof name, kNames[mixed ? i % 4 : 0], i);
    return name;
}

// `count` adapters as ConvertTo-Json prints them; `macs(i)` gives the i-th
// MAC text.
template <typename Mac>
std::string powerShellOutput(int count, Mac macs, bool mixed = false) {
    std::string out = "[\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = adapterName(i, mixed);
        out += std::string(i ? ",\r\n" : "") + "    {\r\n        \"Name\":  \"" + name +
               "\",\r\n        \"InterfaceDescription\":  \"Intel(R) Ethernet Connection (7) I219-V #" +
               std::to_string(i) + "\",\r\n        \"MacAddress\":  \"" + macs(i) +
               "\",\r\n        \"PnPDeviceID\":  \"PCI\\\\VEN_8086\\u0026DEV_15BC\\u0026SUBSYS_86721043\\\\3\\u0026" +
               std::to_string(i) + "\"\r\n    }";
    }
    return out + "\r\n]\r\n";
}

std::string goodMac(int i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02-00-00-%02X-%02X-%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    return mac;
}

std::string badMac(int i) { return "bad-" + std::to_string(i); }

void decode(benchmark::State& state, bool mixed) {
    const std::string input = powerShellOutput(static_cast<int>(state.range(0)), goodMac, mixed);
    for (auto _ : state) benchmark::DoNotOptimize(hostinfo::decodeAdapterList(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
void BM_Decode(benchmark::State& state) { decode(state, false); }
void BM_DecodeMixedNames(benchmark::State& state) { decode(state, true); }
BENCHMARK(BM_Decode)->Arg(1)->Arg(100)->Arg(2000)->Arg(20000);
BENCHMARK(BM_DecodeMixedNames)->Arg(20000);

void encode(benchmark::State& state, bool mixed) {
    const std::string input = powerShellOutput(static_cast<int>(state.range(0)), goodMac, mixed);
    document::jsonOut doc;
    doc.AllInterfaces = *hostinfo::decodeAdapterList(input);
    doc.PciOnlyInterfaces = hostinfo::pciOnlyWinNic(doc.AllInterfaces, [](const base::Error&) {});
    std::size_t bytes = 0;
    std::vector<char> buffer(document::kDocumentBufferSize);
    for (auto _ : state) {
        // What a run does: the document goes through the buffer to a sink.
        document::writeDocument(doc, buffer, [&](std::string_view piece) {
            bytes += piece.size();
            benchmark::DoNotOptimize(piece.data());
            return std::optional<base::Error>();
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
void BM_EncodeDocument(benchmark::State& state) { encode(state, false); }
void BM_EncodeDocumentMixedNames(benchmark::State& state) { encode(state, true); }
BENCHMARK(BM_EncodeDocument)->Arg(1)->Arg(100)->Arg(2000)->Arg(20000);
BENCHMARK(BM_EncodeDocumentMixedNames)->Arg(20000);

void macList(benchmark::State& state, std::string (*mac)(int)) {
    const std::string input = powerShellOutput(static_cast<int>(state.range(0)), mac);
    const hostinfo::AdapterList adapters = *hostinfo::decodeAdapterList(input);
    for (auto _ : state) benchmark::DoNotOptimize(hostinfo::physicalMacAddresses(adapters));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
void BM_MacListGood(benchmark::State& state) { macList(state, goodMac); }
void BM_MacListDistinctFailures(benchmark::State& state) { macList(state, badMac); }
BENCHMARK(BM_MacListGood)->Arg(20000);
BENCHMARK(BM_MacListDistinctFailures)->Arg(20000);

// The decoder on a file's bytes, for comparisons with other decoders on the
// very same input (BENCH_ADAPTER_FILE).
void BM_DecodeFile(benchmark::State& state) {
    const char* path = std::getenv("BENCH_ADAPTER_FILE");
    if (path == nullptr) {
        state.SkipWithError("BENCH_ADAPTER_FILE is not set");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string input = s.str();
    for (auto _ : state) benchmark::DoNotOptimize(hostinfo::decodeAdapterList(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_DecodeFile);

}  // namespace

BENCHMARK_MAIN();
