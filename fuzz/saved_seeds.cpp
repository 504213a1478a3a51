// Writes the seeds of fuzz_saved into a folder: small models in every form
// the readers know, each prefixed with the byte that picks the whole-file
// mode, and single parts for the part modes.
#include <fstream>
#include <iostream>
#include <string>

#include "tools/zevk/read/saved/zip_writer.h"

using namespace zevk::cli::saved;

namespace {

const std::string kDiagram = R"(<?xml version="1.0" encoding="utf-8"?>
<ModelInformation Version="1.0"><Model>
  <BlockParameterDefaults><Block BlockType="S-Function"><P Name="FunctionName">system</P></Block></BlockParameterDefaults>
  <ConfigurationSet><Array><Object ObjectID="1" ClassName="Simulink.ConfigSet"><P Name="SolverName">ode4</P></Object></Array>
  <Object Reference="true" PropName="ActiveConfigurationSet" ObjectID="1" ClassName="Simulink.ConfigSet"/></ConfigurationSet>
  <System>
    <Block BlockType="Inport" Name="in" SID="1"/>
    <Block BlockType="SubSystem" Name="a/b" SID="2"><P Name="Ports">[1, 0, 0, 1]</P><System>
      <Block BlockType="S-Function" Name="s" SID="3"><P Name="FunctionName">ZEVK_IC</P>
        <Mask><MaskParameter Name="k" Type="popup" Evaluate="off"><TypeOptions><Option>x</Option></TypeOptions><Value>x</Value></MaskParameter></Mask></Block>
    </System></Block>
    <Block BlockType="Reference" Name="r" SID="4"><P Name="SourceBlock">lib/x</P><InstanceData><P Name="k">1</P></InstanceData></Block>
    <Line><P Name="Src">1#out:1</P><Branch><P Name="Dst">2#in:1</P></Branch><Branch><P Name="Dst">2#trigger</P></Branch></Line>
  </System>
</Model></ModelInformation>)";

const std::string kRoot = R"(<System><Block BlockType="SubSystem" Name="s" SID="1::2"><PortCounts in="1"/><System Ref="system_1"/></Block>
<Line><P Name="Src">1::2#out:1</P><P Name="Dst">1::2#in:1</P></Line></System>)";

const std::string kMdl = "Model {\n  Name \"m\"\n  Version 6.3\n  System {\n    Name \"m\"\n"
                         "    Block {\n      BlockType Inport\n      Name \"in\"\n    }\n"
                         "    Block {\n      BlockType \"S-Function\"\n      Name \"s\"\n      FunctionName \"ZEVK_\"\n"
                         "      \"IC\"\n      MaskVariables \"k=@1;\"\n      MaskValueString \"2\"\n    }\n"
                         "    Line {\n      SrcBlock \"in\"\n      SrcPort 1\n      Branch {\n"
                         "        DstBlock \"s\"\n        DstPort 1\n      }\n    }\n  }\n}\n";

void write(const std::string& folder, const std::string& name, char mode, const std::string& content) {
    std::ofstream(folder + "/" + name, std::ios::binary) << mode << content;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_saved_seeds FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string core = "<cp:coreProperties><cp:version>R2014b</cp:version></cp:coreProperties>";
    write(folder, "nested.slx", 0, writeZip({{"metadata/coreProperties.xml", core}, {"simulink/blockdiagram.xml", kDiagram}}));
    write(folder, "descriptor.slx", 0, writeZip({{"simulink/blockdiagram.xml", kDiagram}}, {true, true, true}));
    write(folder, "old.mdl", 0, kMdl);
    write(folder, "package.mdl", 0,
          "Model {\n}\n__MWOPC_PACKAGE_BEGIN__ R2023b\n__MWOPC_PART_BEGIN__ /simulink/blockdiagram.xml\n" + kDiagram +
              "\n__MWOPC_PART_BEGIN__ /x.mxarray BASE64\nAAFJ\n__MWOPC_PACKAGE_END__\n");
    write(folder, "diagram.xml", 1, kDiagram);
    write(folder, "root.xml", 2, kRoot);
    return 0;
}
