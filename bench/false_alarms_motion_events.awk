# Motion's hook lines ("WALL-SECONDS start|motion EVENT") as events and
# changed frames in footage seconds, for false_alarms_score.awk.
#   awk -v mark=S -v footage=S -f false_alarms_motion_events.awk HOOK-LINES
# Motion reads a file at its configured frame rate and starts it over at the
# end, and tells only the wall clock. The mark at `mark` footage seconds starts
# an event in each pass; the event one footage length after another one is the
# mark's in the second pass, and the two fix both the offset and the rate.
# The mark's own delay cancels out, as every event is found as late.
# Prints the mapping to standard error; only the first pass is kept.
{
    wall[NR] = $1
    kind[NR] = $2
    if ($2 == "start")
        starts[++start_count] = $1
}
END {
    for (i = 1; i <= start_count && i <= 3 && !second; i++)
        for (j = i + 1; j <= start_count; j++)
            if (starts[j] - starts[i] > footage - 1.5 && starts[j] - starts[i] < footage + 1.5) {
                first = starts[i]
                second = starts[j]
                break
            }
    if (!second) {
        printf "no mark found twice one footage length apart; %d event starts\n", start_count > "/dev/stderr"
        exit 1
    }
    scale = footage / (second - first)
    printf "a pass of the %.1f s footage took %.2f s of wall clock (%.4f footage seconds a second)\n",
        footage, second - first, scale > "/dev/stderr"
    for (k = 1; k <= NR; k++) {
        t = mark + (wall[k] - first) * scale
        if (t >= 0 && t < footage)
            print (kind[k] == "start" ? "E" : "D"), sprintf("%.3f", t)
    }
}
