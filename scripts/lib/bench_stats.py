"""Summaries for the benchmark scripts: a median with its spread over repeated samples."""
import statistics


def spread(xs):
    """(median, p10, p90, min, max) of the samples; the deciles interpolate between samples."""
    xs = sorted(xs)
    if len(xs) == 1:
        return (xs[0],) * 5
    q = statistics.quantiles(xs, n=10, method="inclusive")
    return statistics.median(xs), q[0], q[8], xs[0], xs[-1]


def fmt(xs, unit="", digits=2):
    """`median [p10 .. p90]` of the samples, each followed by UNIT."""
    m, lo, hi, _, _ = spread(xs)
    f = "%%.%df%s" % (digits, unit)
    return "%s [%s .. %s]" % (f % m, f % lo, f % hi)
