// Writes a model the way the platform saves it, for the benchmark of
// `zevk read` and `zevk compile`: N blocks in subsystems of 100, each a
// chain of a Constant, S-Function blocks of ZEVK_TCC_PWM (one uint16 in,
// one out) between Gain blocks, and an Outport, in the split .slx layout or
// the old text .mdl. It compiles clean with -D Ts=1e-4.
//   bench_saved slx|mdl N FILE     prints the bytes of XML (or text) written
#include <fstream>
#include <iostream>
#include <string>

#include "tools/zevk/read/saved/zip_writer.h"

using zevk::cli::saved::writeZip;

namespace {

// The most blocks one subsystem holds; each subsystem also counts its own SubSystem block toward
// N.
constexpr int kPerSystem = 100;
// Seven parameters of ZEVK_TCC_PWM; Ts stays a name here, which is why the model needs -D Ts=1e-4
// to compile.
constexpr const char* kPwmParameters = "[-7], [5], [1], [], {}, Ts, 0";

std::string p(const std::string& name, const std::string& value) {
    return "    <P Name=\"" + name + "\">" + value + "</P>\n";
}

// The contents of subsystem `s`: blocks with SIDs from `sid` on.
std::string systemXml(int s, int count) {
    // Block 0 is a Constant uint16(1), the last an Outport, odd indices S-Functions and even ones
    // Gains of 2; with count 2 only the Constant and Outport remain.
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<System>\n";
    // SIDs start at 1000*(s+1), so with at most 100 blocks subsystem 0 uses 1000 to 1099 and
    // subsystem 1 starts at 2000, apart from the subsystem SIDs 1, 2 and so on.
    const int base = 1000 * (s + 1);
    for (int i = 0; i < count; ++i) {
        const std::string sid = std::to_string(base + i);
        // Blocks sit 40 apart in a row, each 30 wide: block 2 spans 80 to 110.
        const std::string pos = "[" + std::to_string(40 * i) + ", 100, " + std::to_string(40 * i + 30) + ", 130]";
        if (i == 0) {
            x += "  <Block BlockType=\"Constant\" Name=\"In1\" SID=\"" + sid + "\">\n" + p("Position", pos) +
                 p("Value", "uint16(1)") + "  </Block>\n";
        } else if (i == count - 1) {
            x += "  <Block BlockType=\"Outport\" Name=\"Out1\" SID=\"" + sid + "\">\n" + p("Position", pos) + "  </Block>\n";
        } else if (i % 2) {
            x += "  <Block BlockType=\"S-Function\" Name=\"adc" + std::to_string(i) + "\" SID=\"" + sid + "\">\n" +
                 p("Ports", "[1, 1]") + p("Position", pos) + p("ZOrder", std::to_string(i)) +
                 p("FunctionName", "ZEVK_TCC_PWM") + p("Parameters", kPwmParameters) +
                 "  </Block>\n";
        } else {
            x += "  <Block BlockType=\"Gain\" Name=\"Gain" + std::to_string(i) + "\" SID=\"" + sid + "\">\n" +
                 p("Position", pos) + p("ZOrder", std::to_string(i)) + p("Gain", "2") +
                 "  </Block>\n";
        }
    }
    // count-1 lines chain each block's output 1 to the next block's input 1 by SID.
    for (int i = 0; i + 1 < count; ++i) {
        x += "  <Line>\n" + p("Src", std::to_string(base + i) + "#out:1") + p("Dst", std::to_string(base + i + 1) + "#in:1") +
             "  </Line>\n";
    }
    return x + "</System>\n";
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The text form names blocks instead of using SIDs, so the lines below must rebuild the same
// names.
std::string systemMdl(int s, int count, const std::string& indent) {
    (void)s;
    std::string x;
    for (int i = 0; i < count; ++i) {
        const std::string pos = "[" + std::to_string(40 * i) + ", 100, " + std::to_string(40 * i + 30) + ", 130]";
        // Index 1 is adc1, 2 is Gain2 and so on, matching the XML's Name attributes.
        const std::string name = i == 0 ? "In1" : i == count - 1 ? "Out1" : (i % 2 ? "adc" : "Gain") + std::to_string(i);
        x += indent + "Block {\n";
        if (i == 0) x += indent + "  BlockType Constant\n" + indent + "  Value \"uint16(1)\"\n";
        else if (i == count - 1) x += indent + "  BlockType Outport\n";
        else if (i % 2) x += indent + "  BlockType \"S-Function\"\n";
        else x += indent + "  BlockType Gain\n";
        x += indent + "  Name " + quoted(name) + "\n" + indent + "  Position " + pos + "\n";
        // Only middle blocks carry parameters: odd ones the S-Function's ports and parameters,
        // even ones the gain.
        if (i > 0 && i < count - 1 && i % 2) {
            x += indent + "  Ports [1, 1]\n" + indent + "  FunctionName \"ZEVK_TCC_PWM\"\n" + indent +
                 "  Parameters \"" + kPwmParameters + "\"\n";
        } else if (i > 0 && i < count - 1) {
            x += indent + "  Gain \"2\"\n";
        }
        x += indent + "}\n";
    }
    for (int i = 0; i + 1 < count; ++i) {
        const std::string from = i == 0 ? "In1" : (i % 2 ? "adc" : "Gain") + std::to_string(i);
        // The target is Out1 when it is the last block; otherwise its name follows the same
        // odd/even rule as the source.
        const std::string to = i + 1 == count - 1 ? "Out1" : ((i + 1) % 2 ? "adc" : "Gain") + std::to_string(i + 1);
        x += indent + "Line {\n" + indent + "  SrcBlock " + quoted(from) + "\n" + indent + "  SrcPort 1\n" + indent +
             "  DstBlock " + quoted(to) + "\n" + indent + "  DstPort 1\n" + indent + "}\n";
    }
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "slx" && std::string(argv[1]) != "mdl")) {
        std::cerr << "usage: bench_saved slx|mdl BLOCKS FILE\n";
        return 2;
    }
    const int blocks = std::stoi(argv[2]);
    // One SubSystem per 101 blocks, plus one: 1000 blocks give 10 subsystems, and the remaining
    // 990 blocks fill nine of 100 and one of 90.
    const int systems = blocks / (kPerSystem + 1) + 1;
    size_t textBytes = 0;
    std::ofstream out(argv[3], std::ios::binary);
    if (std::string(argv[1]) == "slx") {
        // Each pair is a path inside the archive and its contents, handed to writeZip once
        // complete.
        std::vector<std::pair<std::string, std::string>> parts;
        parts.emplace_back("metadata/coreProperties.xml",
                           "<cp:coreProperties><cp:version>R2023b</cp:version></cp:coreProperties>");
        // The block diagram points at system_root, which in turn refers to every system_k part.
        parts.emplace_back("simulink/blockdiagram.xml",
                           "<ModelInformation><Model><System Ref=\"system_root\"/></Model></ModelInformation>");
        std::string root = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<System>\n";
        for (int s = 0; s < systems; ++s) {
            root += "  <Block BlockType=\"SubSystem\" Name=\"Sub" + std::to_string(s) + "\" SID=\"" + std::to_string(s + 1) +
                    "\">\n    <PortCounts in=\"1\" out=\"1\"/>\n    <System Ref=\"system_" + std::to_string(s + 1) +
                    "\"/>\n  </Block>\n";
            // The block count is what remains after the subsystems and the earlier ones, capped at
            // 100 and raised to 2 when 2 or fewer remain, so the total can exceed N for small N.
            parts.emplace_back("simulink/systems/system_" + std::to_string(s + 1) + ".xml",
                               systemXml(s, std::min(kPerSystem, blocks - systems - s * kPerSystem > 2
                                                                      ? blocks - systems - s * kPerSystem
                                                                      : 2)));
        }
        // The root is added after the loop, once every SubSystem block is in it.
        parts.emplace_back("simulink/systems/system_root.xml", root + "</System>\n");
        // The printed size is that of the uncompressed parts, not of the archive.
        for (const auto& part : parts) textBytes += part.second.size();
        out << writeZip(parts);
    } else {
        // In the text form every subsystem nests inside the root System, its contents indented by
        // eight spaces.
        std::string text = "Model {\n  Name \"bench\"\n  Version 7.9\n  System {\n    Name \"bench\"\n";
        for (int s = 0; s < systems; ++s) {
            const int count = std::min(kPerSystem, blocks - systems - s * kPerSystem > 2 ? blocks - systems - s * kPerSystem : 2);
            text += "    Block {\n      BlockType SubSystem\n      Name \"Sub" + std::to_string(s) +
                    "\"\n      Ports [1, 1]\n      System {\n        Name \"Sub" + std::to_string(s) + "\"\n" +
                    systemMdl(s, count, "        ") + "      }\n    }\n";
        }
        text += "  }\n}\n";
        textBytes = text.size();
        out << text;
    }
    std::cout << textBytes << "\n";
    // Exit status 1 when the output file could not be opened or written.
    return out ? 0 : 1;
}
