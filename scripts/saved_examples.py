#!/usr/bin/env python3
"""Writes the motor-control example as the platform saves models, from one
description, in the three forms zevk reads:

  examples/saved/motor_control.slx          the zip package (R2023b layout)
  examples/saved/motor_control.mdl          the old text form (version 8.3)
  examples/saved/package/motor_control.mdl  the text package (R2023b)

with the small library its enable pin links to (zevk_motor_lib.slx and
.mdl) and its variables (motor_vars.m). The model is
examples/motor_control.json drawn as people draw it: the sensors and the
control step in subsystems, the fault handler and the background work in
function-call subsystems run by the interrupt and the idle task, a masked
S-Function inside a masked subsystem, a Goto/From pair, a library link.

Usage: python3 scripts/saved_examples.py [OUTPUT-DIR]   (default examples/saved)
"""

import io
import os
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

RELEASE = "R2023b"


class Block:
    def __init__(self, type_, name, params=None, mask=None, system=None, instance_data=None):
        self.type, self.name = type_, name
        self.params = dict(params or {})
        self.mask = mask or []  # (name, value, type, evaluate)
        self.system = system
        self.instance_data = dict(instance_data or {})
        self.sid = None


class System:
    def __init__(self, blocks, lines):
        self.blocks = blocks
        # (source block, output, [(destination block, kind, port)])
        self.lines = lines

    def block(self, name):
        return next(b for b in self.blocks if b.name == name)


def sfun(name, function, parameters, mask=None):
    return Block("S-Function", name, {"FunctionName": function, "Parameters": parameters}, mask)


def port(type_, n):
    return Block(type_, ("In" if type_ == "Inport" else "Out") + str(n), {"Port": str(n)})


def to(name, port_=1, kind="in"):
    return (name, kind, port_)


def function_call(name, blocks, lines):
    trigger = Block("TriggerPort", "function", {"TriggerType": "function-call"})
    return Block("SubSystem", name, system=System([trigger] + blocks, lines))


FOC_IN = ("[1 3 0 0 0 0 0 0 0 0, 0 0 0 0 0 0 0 0 0 0, 0 0 0 0 0 0 0 0 0 0, 0 0 0 0 0 0 0 0 0 0, "
          "-1 0 0 0 0 0 0 0 0 0, 0 0 0 0 0 0 0 0 0 0]")
FOC_OUT = "[1 3 0 0 0 0 0 0 0 0, 1 16 0 0 0 0 0 0 0 0]"


def motor_control():
    sensors = System(
        [sfun("pga_shunt", "ZEVK_PGA", "[], [], [], [], {}, Ts, 0"),
         sfun("adc", "ZEVK_ADC", "Ts, [], [5 5], 0, [3 1]"),
         sfun("qdec", "ZEVK_QDEC_QORx", "Ts, [], [7], 0"),
         sfun("hall_capture", "ZEVK_IC", "Ts, [], [7], 0"),
         sfun("uart_rx", "ZEVK_UART_Rx", "Tslow, 1, 8, 0"),
         Block("RateTransition", "rx_count_rt", {"OutPortSampleTime": "Ts"}),
         Block("RateTransition", "rx_data_rt", {"OutPortSampleTime": "Ts"})] + [port("Outport", n) for n in range(1, 7)],
        [("adc", 1, [to("Out1")]), ("adc", 2, [to("Out2")]), ("qdec", 1, [to("Out3")]),
         ("hall_capture", 1, [to("Out4")]), ("uart_rx", 2, [to("rx_count_rt")]), ("uart_rx", 1, [to("rx_data_rt")]),
         ("rx_count_rt", 1, [to("Out5")]), ("rx_data_rt", 1, [to("Out6")])])
    # The control step's period comes from the subsystem's mask through the
    # S-Function's own.
    control = System(
        [port("Inport", n) for n in range(1, 7)] +
        [sfun("foc", "ZEVK_C_function_Call", "[-1 5 7 7 3 -7], [5 3], %s, %s, {}, Tc, 0" % (FOC_IN, FOC_OUT),
              mask=[("Tc", "rate", "edit", True)]),
         port("Outport", 1), port("Outport", 2)],
        [("In%d" % n, 1, [to("foc", n)]) for n in range(1, 7)] +
        [("foc", 1, [to("Out1")]), ("foc", 2, [to("Out2")])])
    fault = function_call(
        "Fault handler",
        [sfun("overcurrent", "ZEVK_HighSpeed_AnalogComparator", "[], [8], [], [1], {}, -1, 0"),
         sfun("fault_led", "ZEVK_Digital_Output_Write", "-1, [8], [], 0"),
         sfun("fault_reset", "ZEVK_Reset", "-1")],
        [("overcurrent", 1, [to("fault_led"), to("fault_reset")])])
    background = function_call(
        "Background",
        [sfun("task_load", "ZEVK_Tasks_State", "[], [7], [], [1], {}, -1, 0"),
         sfun("overload", "ZEVK_MCU_OVERLOAD", "[7], [8], [1], [1], {}, -1, 0"),
         sfun("overload_led", "ZEVK_Digital_Output_Write", "-1, [8], [], 0")],
        [("task_load", 1, [to("overload")]), ("overload", 1, [to("overload_led")])])
    top = System(
        [sfun("master", "ZEVK_Master", ""),
         sfun("pil_timer", "ZEVK_TIMER_PIL_Profiling", ""),
         Block("SubSystem", "Sensors", system=sensors),
         Block("SubSystem", "Control", system=control, mask=[("rate", "Ts", "edit", True)]),
         Block("Reference", "enable_pin", {"SourceBlock": "zevk_motor_lib/Digital In"},
               instance_data={"period": "Tslow"}),
         Block("Goto", "Goto", {"GotoTag": "enable", "TagVisibility": "local"}),
         Block("From", "From", {"GotoTag": "enable"}),
         Block("RateTransition", "enable_rt", {"OutPortSampleTime": "Ts"}),
         sfun("pwm", "ZEVK_TCC_PWM", "[-7], [], [3], [], {}, Ts, 1"),
         sfun("uart_tx", "ZEVK_UART_Tx", "-1, 0, 0, 0"),
         sfun("fault_isr", "ZEVK_Interrupt", "0, 0, 0, 0, 32, 1, 2, 1e-6, 3"),
         fault,
         sfun("idle", "ZEVK_IdleTask", "0, 0, 0, 0"),
         background],
        [("Sensors", n, [to("Control", n)]) for n in range(1, 7)] +
        [("Control", 1, [to("pwm", 1)]), ("Control", 2, [to("uart_tx", 1)]),
         ("enable_pin", 1, [to("Goto")]), ("From", 1, [to("enable_rt")]), ("enable_rt", 1, [to("pwm", 2)]),
         ("fault_isr", 1, [to("Fault handler", 0, "trigger")]),
         ("idle", 1, [to("Background", 0, "trigger")])])
    return top


def library():
    return System([sfun("Digital In", "ZEVK_Digital_Input", "period, [], [8], 0",
                        mask=[("period", "1e-3", "edit", True)])], [])


SOLVER = {"SolverName": "FixedStepDiscrete", "FixedStep": "Ts"}

VARS = """% The motor-control example's variables: zevk compile --vars motor_vars.m
Ts = 1/20e3;      % the control step, 20 kHz
Tslow = 20*Ts;    % commands and the enable pin, 1 kHz
"""


def number(system, sid=[0]):
    """Gives every block a SID, depth first, as the platform numbers them once."""
    for b in system.blocks:
        sid[0] += 1
        b.sid = str(sid[0])
        if b.system:
            number(b.system, sid)


def port_counts(system, block):
    """Inputs, outputs and trigger ports, as the lines use them."""
    ends = [(kind, p) for _, _, dsts in system.lines for (d, kind, p) in dsts if d == block.name]
    outs = [p for s, p, _ in system.lines if s == block.name]
    return (max([p for kind, p in ends if kind == "in"], default=0), max(outs, default=0),
            int(any(kind == "trigger" for kind, _ in ends)))


# ---- the packages (.slx and the text package) ------------------------------

def xml_params(params, indent):
    return "".join('%s<P Name=%s>%s</P>\n' % (indent, quoteattr(k), escape(v)) for k, v in params.items())


def xml_mask(mask, indent):
    if not mask:
        return ""
    out = indent + "<Mask>\n"
    for name, value, type_, evaluate in mask:
        out += '%s  <MaskParameter Name=%s Type=%s%s>\n' % (indent, quoteattr(name), quoteattr(type_),
                                                             "" if evaluate else ' Evaluate="off"')
        out += "%s    <Prompt>%s</Prompt>\n%s    <Value>%s</Value>\n%s  </MaskParameter>\n" % (
            indent, escape(name), indent, escape(value), indent)
    return out + indent + "</Mask>\n"


def xml_system(system):
    """The system's XML; a subsystem names its own part, system_SID.xml."""
    out = '<?xml version="1.0" encoding="utf-8"?>\n<System>\n'
    for b in system.blocks:
        out += '  <Block BlockType=%s Name=%s SID="%s">\n' % (quoteattr(b.type), quoteattr(b.name), b.sid)
        ins, outs, trigger = port_counts(system, b)
        if ins or outs or trigger:
            out += "    <PortCounts%s%s%s/>\n" % (' in="%d"' % ins if ins else "", ' out="%d"' % outs if outs else "",
                                                 ' trigger="1"' if trigger else "")
        out += xml_params(b.params, "    ")
        out += xml_mask(b.mask, "    ")
        if b.instance_data:
            out += "    <InstanceData>\n" + xml_params(b.instance_data, "      ") + "    </InstanceData>\n"
        if b.system:
            out += '    <System Ref="system_%s"/>\n' % b.sid
        out += "  </Block>\n"
    for source, out_port, dsts in system.lines:
        out += "  <Line>\n    <P Name=\"Src\">%s#out:%d</P>\n" % (system.block(source).sid, out_port)
        ends = ["%s#%s" % (system.block(d).sid, kind + (":%d" % p if kind == "in" else "")) for d, kind, p in dsts]
        if len(ends) == 1:
            out += '    <P Name="Dst">%s</P>\n' % ends[0]
        else:
            out += "".join('    <Branch>\n      <P Name="Dst">%s</P>\n    </Branch>\n' % e for e in ends)
        out += "  </Line>\n"
    return out + "</System>\n"


def relationships(rels):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\n' +
            "".join('  <Relationship Id=%s Target=%s Type=%s/>\n' % (quoteattr(i), quoteattr(t), quoteattr(ty))
                    for i, t, ty in rels) + "</Relationships>\n")


def package_parts(system, is_library):
    parts = {}

    def walk(sys_, name):
        parts["simulink/systems/%s.xml" % name] = xml_system(sys_)
        children = [b for b in sys_.blocks if b.system]
        for b in children:
            walk(b.system, "system_%s" % b.sid)
        if children:
            parts["simulink/systems/_rels/%s.xml.rels" % name] = relationships(
                [("system_%s" % b.sid, "system_%s.xml" % b.sid,
                  "http://schemas.mathworks.com/simulink/2010/relationships/system") for b in children])

    walk(system, "system_root")
    kind = "Library" if is_library else "Model"
    parts["simulink/blockdiagram.xml"] = (
        '<?xml version="1.0" encoding="utf-8"?>\n<ModelInformation Version="1.0">\n  <%s>\n'
        '    <P Name="SavedCharacterEncoding">UTF-8</P>\n    <System Ref="system_root"/>\n  </%s>\n'
        '</ModelInformation>\n' % (kind, kind))
    parts["simulink/_rels/blockdiagram.xml.rels"] = relationships(
        [("system_root", "systems/system_root.xml", "http://schemas.mathworks.com/simulink/2010/relationships/system")])
    if not is_library:
        parts["simulink/configSetInfo.xml"] = (
            '<?xml version="1.0" encoding="utf-8"?>\n<ConfigSetInfo>\n'
            '  <ConfigSet PartName="/simulink/configSet0.xml" Active="true">Configuration</ConfigSet>\n'
            '</ConfigSetInfo>\n')
        parts["simulink/configSet0.xml"] = (
            '<?xml version="1.0" encoding="utf-8"?>\n<ConfigSet>\n'
            '  <Object Version="23.2.0" ClassName="Simulink.ConfigSet">\n'
            '    <P Name="Name">Configuration</P>\n'
            '    <Array PropName="Components" Type="Handle" Dimension="1*1">\n'
            '      <Object ObjectID="2" Version="23.2.0" ClassName="Simulink.SolverCC">\n' +
            xml_params(dict(SOLVER, EnableMultiTasking="off"), "        ") +
            '      </Object>\n    </Array>\n  </Object>\n</ConfigSet>\n')
    parts["metadata/coreProperties.xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n'
        '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
        'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
        '  <cp:category>%s</cp:category>\n  <cp:version>%s</cp:version>\n'
        '</cp:coreProperties>\n' % ("library" if is_library else "model", RELEASE))
    rels = [("blockDiagram", "simulink/blockdiagram.xml",
             "http://schemas.mathworks.com/simulink/2010/relationships/blockDiagram"),
            ("rId4", "metadata/coreProperties.xml",
             "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties")]
    if not is_library:
        rels.append(("configSetInfo", "simulink/configSetInfo.xml",
                     "http://schemas.mathworks.com/simulink/2014/relationships/configSetInfo"))
    parts["_rels/.rels"] = relationships(rels)
    parts["[Content_Types].xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\n'
        '  <Default ContentType="application/vnd.openxmlformats-package.relationships+xml" Extension="rels"/>\n'
        '  <Default ContentType="application/vnd.mathworks.simulink.mdl+xml" Extension="xml"/>\n'
        '  <Override ContentType="application/vnd.openxmlformats-package.core-properties+xml" '
        'PartName="/metadata/coreProperties.xml"/>\n</Types>\n')
    return parts


def write_slx(path, parts):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(parts):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))  # the same bytes every run
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, parts[name])
    with open(path, "wb") as f:
        f.write(buffer.getvalue())


def write_text_package(path, parts, is_library):
    # The header says Model even for a library: blockdiagram.xml tells.
    out = ('# MathWorks OPC Text Package\nModel {\n  Version  23.2\n  Description "Simulink %s saved in %s"\n}\n'
           '__MWOPC_PACKAGE_BEGIN__ %s\n' % ("library" if is_library else "model", RELEASE, RELEASE))
    for name in sorted(parts):
        out += "__MWOPC_PART_BEGIN__ /%s\n%s" % (name, parts[name])
    out += "__MWOPC_PACKAGE_END__\n"
    with open(path, "w", newline="\n") as f:
        f.write(out)


# ---- the old text form -----------------------------------------------------

def mdl_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def mdl_system(system, name, indent, object_id):
    pad = "  " * indent
    out = "%sSystem {\n%s  Name\t\t%s\n" % (pad, pad, mdl_string(name))
    for b in system.blocks:
        out += "%s  Block {\n%s    BlockType\t\t%s\n%s    Name\t\t%s\n%s    SID\t\t%s\n" % (
            pad, pad, mdl_string(b.type), pad, mdl_string(b.name), pad, mdl_string(b.sid))
        ins, outs, trigger = port_counts(system, b)
        if trigger:
            out += "%s    Ports\t\t[%d, %d, 0, 1]\n" % (pad, ins, outs)
        elif ins or outs:
            out += "%s    Ports\t\t[%d, %d]\n" % (pad, ins, outs)
        for k, v in list(b.params.items()) + list(b.instance_data.items()):
            out += "%s    %s\t\t%s\n" % (pad, k, mdl_string(v))
        if b.mask:
            object_id[0] += 1
            out += ('%s    Object {\n%s      $PropName\t\t"MaskObject"\n%s      $ObjectID\t\t%d\n'
                    '%s      $ClassName\t\t"Simulink.Mask"\n' % (pad, pad, pad, object_id[0], pad))
            for name_, value, type_, evaluate in b.mask:
                object_id[0] += 1
                out += ('%s      Object {\n%s\t$PropName\t\t"Parameters"\n%s\t$ObjectID\t\t%d\n'
                        '%s\t$ClassName\t\t"Simulink.MaskParameter"\n%s\tType\t\t%s\n%s\tName\t\t%s\n'
                        '%s\tPrompt\t\t%s\n%s\tValue\t\t%s\n' % (
                            pad, pad, pad, object_id[0], pad, pad, mdl_string(type_), pad, mdl_string(name_),
                            pad, mdl_string(name_), pad, mdl_string(value)))
                if not evaluate:
                    out += '%s\tEvaluate\t\t"off"\n' % pad
                out += "%s      }\n" % pad
            out += "%s    }\n" % pad
        if b.system:
            out += mdl_system(b.system, b.name, indent + 2, object_id)
        out += "%s  }\n" % pad
    for source, out_port, dsts in system.lines:
        out += "%s  Line {\n%s    SrcBlock\t\t%s\n%s    SrcPort\t\t%d\n" % (pad, pad, mdl_string(source), pad, out_port)
        ends = [(d, kind if kind != "in" else str(p)) for d, kind, p in dsts]
        if len(ends) == 1:
            out += "%s    DstBlock\t\t%s\n%s    DstPort\t\t%s\n" % (pad, mdl_string(ends[0][0]), pad, ends[0][1])
        else:
            for d, p in ends:
                out += "%s    Branch {\n%s      DstBlock\t\t%s\n%s      DstPort\t\t%s\n%s    }\n" % (
                    pad, pad, mdl_string(d), pad, p, pad)
        out += "%s  }\n" % pad
    return out + "%s}\n" % pad


def write_mdl(path, system, name, is_library):
    kind = "Library" if is_library else "Model"
    out = '%s {\n  Name\t\t%s\n  Version\t\t8.3\n  SavedCharacterEncoding\t"UTF-8"\n' % (kind, mdl_string(name))
    object_id = [10]
    if not is_library:
        out += ('  Array {\n    Type\t\t"Handle"\n    Dimension\t\t1\n    Simulink.ConfigSet {\n'
                '      $ObjectID\t\t1\n      Version\t\t"1.14.3"\n      Array {\n\tType\t\t"Handle"\n'
                '\tDimension\t\t1\n\tSimulink.SolverCC {\n\t  $ObjectID\t\t2\n\t  Version\t\t"1.14.3"\n' +
                "".join("\t  %s\t\t%s\n" % (k, mdl_string(v)) for k, v in dict(SOLVER, SolverMode="SingleTasking").items()) +
                '\t}\n\tPropName\t\t"Components"\n      }\n      Name\t\t"Configuration"\n    }\n'
                '    PropName\t\t"ConfigurationSets"\n  }\n'
                '  Simulink.ConfigSet {\n    $PropName\t\t"ActiveConfigurationSet"\n    $ObjectID\t\t1\n  }\n')
    out += mdl_system(system, name, 1, object_id)
    out += "}\n"
    with open(path, "w", newline="\n") as f:
        f.write(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "saved")
    os.makedirs(os.path.join(folder, "package"), exist_ok=True)
    model, lib = motor_control(), library()
    number(model)
    number(lib, [0])
    model_parts, lib_parts = package_parts(model, False), package_parts(lib, True)
    write_slx(os.path.join(folder, "motor_control.slx"), model_parts)
    write_slx(os.path.join(folder, "zevk_motor_lib.slx"), lib_parts)
    write_text_package(os.path.join(folder, "package", "motor_control.mdl"), model_parts, False)
    write_text_package(os.path.join(folder, "package", "zevk_motor_lib.mdl"), lib_parts, True)
    write_mdl(os.path.join(folder, "motor_control.mdl"), model, "motor_control", False)
    write_mdl(os.path.join(folder, "zevk_motor_lib.mdl"), lib, "zevk_motor_lib", True)
    with open(os.path.join(folder, "motor_vars.m"), "w", newline="\n") as f:
        f.write(VARS)


if __name__ == "__main__":
    main()
