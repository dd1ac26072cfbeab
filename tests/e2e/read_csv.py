#!/usr/bin/env python3
"""Reads a results file of estmod with Python's csv module, as a user's script
would, checks every row and writes the rows back one a line, tab-separated.

Checked: RFC 4180 line ends (CR LF), the header, six fields a row, a run and a
section that are positive integers, the table, quantity and unit names, and a
value that Python reads as a float. The survey's tables: in `observed` a run
that may be empty (no run computed the quantity) and a count that is a whole
number; in `residuals` a run and a section, as the runs' rows have; in `fit`
an empty section. The allocation's rows: a run and section of 0 where the row
names none. The uncertainty analysis's tables (sensitivity, first order,
monte carlo): a run and section from 0, a quantity that names an output and
what is said of it (and the input, for a coefficient or a share), its unit.
Any departure: exit status 1 and the reason.
"""
import csv
import sys

HEADER = ["run", "table", "section", "quantity", "unit", "value"]
OXYGEN = ["chlorides", "temperature", "deficit", "saturation", "dissolved oxygen"]
SURVEYED = ["chlorides", "BOD", "nitrogenous BOD", "deficit", "dissolved oxygen"]
QUANTITIES = {
    "results": ["chlorides", "BOD", "nitrogenous BOD", "deficit", "nitrogenous deficit"],
    "dissolved oxygen": OXYGEN,
    "combined": ["chlorides", "temperature", "total deficit", "saturation", "dissolved oxygen"],
    "observed": [q + s for q in SURVEYED for s in ("", " lowest", " highest", " observations")],
    "residuals": [q + s for q in SURVEYED for s in (" observed mean", " model", " residual")],
    "fit": [q + s for q in SURVEYED for s in (" mean error", " mean absolute error", " root mean square error",
                                              " relative error", " sections")],
    "allocation": ["current load", "allowed load", "capacity alone", "removal", "loading capacity",
                   "lowest dissolved oxygen after allocation", "least-cost removal", "least-cost allowed load",
                   "least-cost cost", "equal-percent cost", "shadow price",
                   "lowest dissolved oxygen after least-cost allocation", "rounded allowed load",
                   "least-cost rounded allowed load", "lowest dissolved oxygen at rounded loads",
                   "lowest dissolved oxygen at rounded least-cost loads", "loading capacity at the standard",
                   "wasteload allocation", "reserve for growth", "margin of safety", "background BOD boundary",
                   "background deficit boundary", "background deficit load", "background oxygen term",
                   "background benthal demand"],
}


OUTPUTS = ["dissolved oxygen", "lowest dissolved oxygen"] + QUANTITIES["results"]
MONTE_CARLO = [" mean", " standard deviation", " 5th percentile", " 50th percentile", " 95th percentile"]
PROBABILITIES = ["probability below standard", "probability every section meets standard"]
UNCERTAINTY = ("sensitivity", "first order", "monte carlo")


def uncertainty_unit(table, quantity):
    """The unit of an uncertainty row's quantity, or None for a quantity the table has not."""
    for q in OUTPUTS:
        if not quantity.startswith(q + " "):
            continue
        rest = quantity[len(q):]
        if table == "sensitivity" and rest.startswith(" sensitivity to ") and len(rest) > 16:
            return ""
        if table == "first order" and rest in (" mean", " standard deviation"):
            return "mg/L"
        if table == "first order" and rest.startswith(" variance share of ") and len(rest) > 19:
            return "%"
        if table == "monte carlo" and rest in MONTE_CARLO:
            return "mg/L"
    if table == "monte carlo" and quantity in [p + s for p in PROBABILITIES for s in ("", " standard error")]:
        return ""
    if table == "monte carlo" and quantity in ("samples", "samples ran", "samples stopped", "samples singular"):
        return ""
    return None


def unit_of(quantity):
    if quantity == "temperature":
        return "C"
    if quantity.endswith(" load") or quantity in ("capacity alone", "wasteload allocation", "reserve for growth",
                                                  "margin of safety") or quantity.startswith("loading capacity"):
        return "lb/day"
    if quantity == "background oxygen term":
        return "mg/L/day"
    if quantity == "background benthal demand":
        return "g/m2/day"
    if quantity in ("removal", "least-cost removal"):
        return "%"
    if quantity.endswith(" cost"):
        return "cost"
    if quantity == "shadow price":
        return "cost per 0.1 mg/L"
    if quantity.endswith(" observations") or quantity.endswith(" sections"):
        return ""
    return "%" if quantity.endswith(" relative error") else "mg/L"


def whole(text):
    return text.isdigit() and int(text) >= 1


def fail(line, why):
    sys.exit(f"{sys.argv[1]}: line {line}: {why}")


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\r\n"):
        fail(data.count(b"\n") + 1, "the file does not end with CR LF")
    if data.replace(b"\r\n", b"").find(b"\n") >= 0:
        fail(0, "a line ends with LF alone")
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    if not rows or rows[0] != HEADER:
        fail(1, f"header {rows[:1]}")
    out = []
    for n, row in enumerate(rows[1:], start=2):
        if len(row) != 6:
            fail(n, f"{len(row)} fields")
        run, table, section, quantity, unit, value = row
        if table in UNCERTAINTY:
            unit_wanted = uncertainty_unit(table, quantity)
            if unit_wanted is None or unit != unit_wanted or not run.isdigit() or not section.isdigit():
                fail(n, f"uncertainty row {row!r}")
            float(value)
            out.append("\t".join(row))
            continue
        run_ok = whole(run) or (table == "observed" and run == "") or (table == "allocation" and run == "0")
        section_ok = section == "" if table == "fit" else whole(section) or (table == "allocation" and section == "0")
        if not run_ok or not section_ok:
            fail(n, f"run {run!r}, section {section!r}")
        if quantity not in QUANTITIES.get(table, []):
            fail(n, f"quantity {quantity!r} in table {table!r}")
        if unit != unit_of(quantity):
            fail(n, f"unit {unit!r} for {quantity!r}")
        if unit == "" and not whole(value):
            fail(n, f"count {value!r} is not a whole number")
        try:
            float(value)
        except ValueError:
            fail(n, f"value {value!r} is not a float")
        out.append("\t".join(row))
    sys.stdout.write("".join(line + "\n" for line in out))


main()
