#!/usr/bin/env python3
"""Prints the benchmark suite's table from the JSON files scripts/bench.sh wrote.

Each line: the figure, its value, the reference measured in the same run (or,
where the goal is an absolute limit, that limit), their ratio, the goal, and
whether the goal was met.  A benchmark that skipped says why.
"""
import json
import os
import sys

results_dir = sys.argv[1]
rows = []


def load(name):
    path = os.path.join(results_dir, name + ".json")
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    out = {}
    for b in data.get("benchmarks", []):
        out[b["run_name"] if "run_name" in b else b["name"]] = b
        out[b["name"]] = b
    return out


def find(results, prefix):
    for name, b in results.items():
        if name.startswith(prefix):
            return b
    return None


def fmt(v, unit):
    if v is None:
        return "-"
    if unit == "s":
        return "%.2f s" % v
    if unit == "ms":
        return "%.1f ms" % v
    if unit == "us":
        return "%.0f us" % v
    if unit == "us2":
        return "%.2f us" % v
    if unit == "%":
        return "%.2f %%" % v
    if unit == "MiB":
        return "%.1f MiB" % v
    if unit == "Ir":
        return "{:,.0f} Ir".format(v)
    if unit == "B":
        return "%.0f B" % v
    return "%g %s" % (v, unit)


def add(figure, b, value_key, ref_key=None, unit="s", goal="", limit=None, ref_label="",
        scale=1.0, ref_value=None):
    """limit: the largest ratio that meets the goal (None: reported only)."""
    if b is None:
        rows.append((figure, "not run", "", "", goal, "SKIPPED"))
        return
    if b.get("error_occurred"):
        rows.append((figure, "skipped: " + b.get("error_message", ""), "", "", goal, "SKIPPED"))
        return
    value = b.get(value_key)
    if value is None:
        rows.append((figure, "no value", "", "", goal, "SKIPPED"))
        return
    value *= scale
    ref = ref_value if ref_value is not None else (b.get(ref_key) * scale if ref_key else None)
    ratio = value / ref if ref else None
    verdict = "info"
    if limit is not None and ratio is not None:
        verdict = "met" if ratio <= limit else "MISSED"
    ref_text = fmt(ref, unit) + (" " + ref_label if ref_label else "") if ref is not None else "-"
    rows.append((figure, fmt(value, unit), ref_text,
                 "%.3fx" % ratio if ratio is not None else "-", goal, verdict))


tcp = load("tcp_requests")
b = find(tcp, "BM_TcpRequestsBesideLibmodbus")
if b and not b.get("error_occurred"):
    rows.append(("0  TCP requests/s, mvr2700-cli log record", "%.0f /s" % b["cli_requests_per_s"],
                 "%.0f /s libmodbus" % b["libmodbus_requests_per_s"],
                 "%.3fx" % (b["cli_requests_per_s"] / b["libmodbus_requests_per_s"]),
                 ">= 1.2x libmodbus client",
                 "met" if b["cli_requests_per_s"] >= 1.2 * b["libmodbus_requests_per_s"] else "MISSED"))
else:
    add("0  TCP requests/s, mvr2700-cli log record", b, "cli_requests_per_s",
        goal=">= 1.2x libmodbus client")

log = load("log_download")
add("1  log download, MVR-2700 paced (poll timer)", find(log, "BM_MainToolPacedLogDownload"),
    "seconds", "wire_seconds", ref_label="wire", goal="- (paced by design)")
cli_program = find(log, "BM_CliProgramLogDownload")
add("1  log download, mvr2700-cli program", cli_program,
    "seconds", "wire_seconds", ref_label="wire", goal="<= 1.10x wire", limit=1.10)
add("1    the same, process start to exit", cli_program,
    "start_to_exit_seconds", "start_to_exit_wire_seconds", ref_label="wire", goal="- (info)")
add("1  log download, cli core in-process", find(log, "BM_CliCoreLogDownload"),
    "seconds", "wire_seconds", ref_label="wire", goal="- (info)")
add("2  log download, MVR-2700 fast log transfer", find(log, "BM_MainToolFastLogDownload"),
    "seconds", "wire_seconds", ref_label="wire", goal="<= 1.10x wire", limit=1.10)
add("2    the engine alone in its session host", find(log, "BM_EngineFastLogDownload"),
    "seconds", "wire_seconds", ref_label="wire", goal="- (info)")

office = load("export_office")
b = find(office, "BM_ExportBesideLibreOffice")
add("3  export 20 000 rows .xlsx beside LibreOffice", b, "seconds", "office_seconds",
    ref_label="LibreOffice",
    goal="< 0.1x LibreOffice", limit=0.1)
add("3  export 20 000 rows .xlsx", find(office, "BM_ExportBesideBareLibxlsxwriter"), "seconds",
    "bare_seconds", ref_label="bare libxlsxwriter", goal="<= 1.3x bare libxlsxwriter", limit=1.3)
export = load("export")
b = find(export, "BM_ExportXlsx/20000")
add("3  export 20 000 rows: peak memory", b, "peak_rss_KiB", unit="MiB", scale=1 / 1024.0,
    goal="- (reported)")
add("3  export 20 000 rows: peak above start", b, "peak_extra_KiB", unit="MiB",
    scale=1 / 1024.0, goal="- (reported)")

for tool, name in (("MVR-2700", "connected_main"), ("MVR-2700_UDP", "connected_udp")):
    res = load(name)
    b = find(res, "BM_Connected")
    secs = b.get("wall_seconds") if b and not b.get("error_occurred") else None
    tag = " (%.0f s)" % secs if secs else ""
    add("4  connected CPU, %s, pointer away%s" % (tool, tag), b, "cpu_percent", unit="%",
        ref_value=0.5, ref_label="limit", goal="< 0.5% of a core", limit=1.0)
    add("4  connected CPU, %s, pointer on window" % tool, b, "cpu_pointer_on_percent", unit="%",
        ref_value=0.5, ref_label="limit", goal="< 0.5% of a core", limit=1.0)
    add("4  connected RSS, %s" % tool, b, "rss_MiB", unit="MiB", ref_value=80.0,
        ref_label="limit", goal="< 80 MB", limit=1.0)

start = load("startup")
bare = find(start, "BM_StartupBareQtWindow")
bare_ms = bare.get("median_ms") if bare and not bare.get("error_occurred") else None
for tool, bench in (("MVR-2700", "BM_StartupMainTool"), ("MVR-2700_UDP", "BM_StartupUdpTool")):
    b = find(start, bench)
    if b and not b.get("error_occurred") and not bare_ms:
        b = dict(b, error_occurred=True, error_message="the bare Qt window did not start")
    add("5  start-up to window mapped (Xvfb), %s" % tool, b, "median_ms", unit="ms",
        ref_value=bare_ms, ref_label="bare Qt", goal="<= 1.5x a bare Qt window", limit=1.5)
    add("5    first start, settings and account hashes made", b, "first_start_ms", unit="ms",
        ref_value=bare_ms, ref_label="bare Qt", goal="- (once per install)")

screen = load("reply_to_screen")
b = find(screen, "BM_StatusReplyToDiagramLabels")
if b and not b.get("error_occurred"):
    b = dict(b)
    b["mean_us"] = b["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    b["worst_us"] = b.get("worst_ms", 0) * 1000
    b["p99_us"] = b.get("p99_ms", 0) * 1000
add("6  reply to painted labels, Xvfb (mean)", b, "mean_us", unit="us", ref_value=2000.0,
    ref_label="limit", goal="< 2 ms", limit=1.0)
add("6  reply to painted labels (99th percentile)", b, "p99_us", unit="us", ref_value=4000.0,
    ref_label="limit", goal="- (info)")
add("6  reply to painted labels (worst)", b, "worst_us", unit="us", ref_value=4000.0,
    ref_label="limit", goal="< 4 ms", limit=1.0)

fw = load("firmware")
b = find(fw, "BM_FirmwareUpdateBesidePlainUdp")
add("7  firmware 256 KiB, mvr2700-cli udp firmware", b, "cli_seconds", "plain_process_seconds",
    unit="ms", scale=1000, ref_label="bare C program", goal="<= 1.10x bare C pair", limit=1.10)
add("7  firmware 256 KiB, update window's engine", b, "seconds", "plain_seconds", unit="ms",
    scale=1000, ref_label="bare C", goal="<= 1.10x bare C pair", limit=1.10)
add("7    same engine vs bare responder", b, "bare_responder_seconds", "plain_seconds",
    unit="ms", scale=1000, ref_label="bare C", goal="- (tool's share)")

q = find(fw, "BM_QtProgramStartBesideC")
add("7    empty program with the CLI's Qt libraries", q, "qt_seconds", "c_seconds", unit="ms",
    scale=1000, ref_label="empty C program", goal="- (info)")
if q and b and not q.get("error_occurred") and not b.get("error_occurred"):
    # The C pair with nothing but Qt's own start added: what a Qt command line
    # could reach at best in this figure on this machine.
    floor = dict(b)
    floor["floor_seconds"] = b["plain_process_seconds"] + q["qt_seconds"] - q["c_seconds"]
    add("7    bare C pair plus loading Qt", floor, "floor_seconds", "plain_process_seconds",
        unit="ms", scale=1000, ref_label="bare C program", goal="- (least a Qt CLI can be)")

w = find(fw, "BM_FirmwareUpdateWorkPerDatagram")
if w and b and not b.get("error_occurred") and not w.get("error_occurred"):
    add("7    tool's work per datagram, no socket", w, "us_per_datagram", unit="us2",
        ref_value=b["plain_seconds"] / b["datagrams"] * 1e6, ref_label="plain round trip",
        goal="- (info)")

ir = None
try:
    with open(os.path.join(results_dir, "decode_instructions.txt")) as f:
        ir = dict(line.split("=", 1) for line in f.read().split() if "=" in line)
except OSError:
    pass
if ir and "per_reply" in ir:
    rows.append(("8  instructions per status reply", fmt(float(ir["per_reply"]), "Ir"), "-", "-",
                 "- (reported)", "info"))
    for key, label in (("assembler", "assembler + CRC"), ("crc", "  of which CRC"),
                       ("dispatcher", "dispatcher (decode + texts)"),
                       ("display", "diagram texts")):
        if key in ir:
            rows.append(("8    " + label, fmt(float(ir[key]), "Ir"), "-", "-", "", "info"))
else:
    rows.append(("8  instructions per status reply", "skipped: " +
                 (ir.get("skipped", "valgrind absent") if ir else "not run"), "", "", "", "SKIPPED"))

dec = load("engine_decode")
for bench, label in (("BM_StatusReplyToSnapshot", "reply to snapshot"),
                     ("BM_StatusReplyToTexts", "reply to snapshot and texts")):
    b = find(dec, bench)
    if b and not b.get("error_occurred"):
        b = dict(b)
        b["ns"] = b["real_time"] * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        add("   engine_decode: " + label, b, "ns", unit="ns", goal="- (info)")

soak = load("soak")
b = find(soak, "BM_Soak")
add("   soak: heap growth over 100 000 polls", b, "heap_growth_bytes", unit="B",
    goal="0 (reported)")

headers = ("figure", "value", "reference", "ratio", "goal", "result")
exp = load("exporter")
b = find(exp, "BM_ExporterFleetUnderPrometheus")
n = int(b["controllers"]) if b and not b.get("error_occurred") and "controllers" in b else 1000
add("9  exporter CPU, %d controllers at 15 s" % n, b, "cpu_percent", unit="%", ref_value=5.0,
    ref_label="limit", goal="< 5% of a core", limit=1.0)
add("9  exporter RSS, %d controllers" % n, b, "rss_MiB", unit="MiB", ref_value=100.0,
    ref_label="limit", goal="< 100 MB", limit=1.0)
add("9  probe duration p50", b, "probe_p50_ms", "cli_read_ms", unit="ms", ref_label="cli read",
    goal="- (info)")
add("9  probe duration p99", b, "probe_p99_ms", "cli_read_ms", unit="ms", ref_label="cli read",
    goal="- (info)")
add("9  exporter CPU per probe", b, "exporter_cpu_per_probe_ms", "cli_read_ms", unit="ms",
    ref_label="cli read (wall)", goal="- (info)")

widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
line = "  ".join(h.ljust(w) for h, w in zip(headers, widths))
print(line)
print("-" * len(line))
for r in rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
missed = sum(1 for r in rows if r[5] == "MISSED")
skipped = sum(1 for r in rows if r[5] == "SKIPPED")
print("\n%d goals missed, %d figures skipped" % (missed, skipped))
