# Motion's hook lines ("WALL-SECONDS start|motion EVENT") as events and
# changed frames in footage seconds, for false_alarms_score.awk.
#   awk -v first=S -v last=S -f false_alarms_motion_events.awk HOOK-LINES
# Motion tells only the wall clock, and its reading of a file drifts from the
# frame rate when the machine is busy. People appear at the marks, `first` and
# `last` footage seconds: the first event is the first mark's, the one nearest
# the marks' span later is the last mark's, and the two fix both the offset
# and the rate.
# Every event is found somewhat late, the marks' too; that cancels out.
# Prints the mapping to standard error.
{
    wall[NR] = $1
    kind[NR] = $2
    if ($2 == "start")
        starts[++start_count] = $1
}
END {
    span = last - first
    for (i = 2; i <= start_count; i++)
        if (!found || abs(starts[i] - starts[1] - span) < abs(found - starts[1] - span))
            found = starts[i]
    if (!found || abs(found - starts[1] - span) > 0.05 * span) {
        printf "no event one mark's span (%.1f s) after the first; %d event starts\n", span, start_count > "/dev/stderr"
        exit 1
    }
    scale = span / (found - starts[1])
    printf "Motion's marks were %.2f s of wall clock apart for %.1f s of footage: %.4f footage seconds a second\n",
        found - starts[1], span, scale > "/dev/stderr"
    for (k = 1; k <= NR; k++)
        print (kind[k] == "start" ? "E" : "D"), sprintf("%.3f", first + (wall[k] - starts[1]) * scale)
}
function abs(x) {
    return x < 0 ? -x : x
}
