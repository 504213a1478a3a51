// The compile's text report: a heading, each instance with its parameters,
// rate and ports, and the closing summary.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zevk/compile/compile.h"

namespace zevk::cli {

void printCompileReport(std::ostream& out, const nlohmann::json& compiled);

// The same report written a block at a time: the heading from the compiled
// model without its blocks, then each block, then the closing summary.
class ReportWriter final : public ReportRows {
public:
    ReportWriter(std::ostream& out, const nlohmann::json& summary, size_t blocks);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    // A block of the compiled model's JSON.
    void block(const nlohmann::json& block);
    void notCompiled(const std::string& name, const std::string& block) override;
    void heading(const ReportBlock& block) override;
    void port(const ReportPort& port, size_t to, std::string_view sampleTime,
              const std::vector<std::string>& runs) override;
    bool valueShown(const std::string& written) override;
    void finish();

private:
    std::ostream& out_;
    const nlohmann::json& c_;
    std::unordered_map<std::string, bool> shown_;
    int firstPort_ = 0;  // the number people read for port 0
    // Rows are gathered and written a chunk at a time: a stream write per
    // row costs more than the row itself.
    static constexpr size_t kChunk = 1 << 16;
    std::string text_;
    void written();
    void flush();
};

}  // namespace zevk::cli
