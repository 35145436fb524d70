# One row of the false alarm table from one program's run over the footage.
#   awk -v name=NAME -v counted_from=S -v grace=S -f false_alarms_score.awk PERIODS DETECTIONS
# PERIODS: "START END PART LIGHT WALK" a piece of footage (WALK: the walking
# period it belongs to, 0 outside them). DETECTIONS: "E SECONDS" where an event
# starts, "D SECONDS" a sample or frame found changed, in footage seconds.
# An event is false when it starts in a quiet piece after `counted_from` and
# not within `grace` seconds of the end of a piece with people in it: people
# who just left the picture are no false alarm. A walking period counts as detected when a
# changed sample falls inside it.
BEGIN {
    split("steady switch lamp ramp exposure windows", lights, " ")
}
FNR == NR {
    pieces++
    from[pieces] = $1
    to[pieces] = $2
    part[pieces] = $3
    light[pieces] = $4
    walk[pieces] = $5
    if ($3 == "quiet" && $2 > counted_from)
        quiet_seconds += $2 - ($1 > counted_from ? $1 : counted_from)
    if ($5 > 0)
        walks[$5] = 1
    if ($3 == "walk" || $3 == "mark")
        people_left[$2] = 1
    next
}
function piece_at(t,    i) {
    for (i = 1; i <= pieces; i++)
        if (t >= from[i] && t < to[i])
            return i
    return 0
}
function just_after_people(t,    left) {
    for (left in people_left)
        if (t >= left + 0 && t < left + grace)
            return 1
    return 0
}
$1 == "E" {
    i = piece_at($2)
    if (i && part[i] == "quiet" && $2 >= counted_from && !just_after_people($2))
        false_events[light[i]]++
}
$1 == "D" {
    i = piece_at($2)
    if (i && walk[i] > 0)
        detected[walk[i]] = 1
}
END {
    total = 0
    split_text = ""
    for (k = 1; k <= 6; k++) {
        count = false_events[lights[k]] + 0
        total += count
        split_text = split_text sprintf(" %8d", count)
    }
    walking = 0
    found = 0
    for (w in walks) {
        walking++
        found += (w in detected)
    }
    printf "%-44s %7.1f %5d%s %8s %3.0f %%\n", name, 3600 * total / quiet_seconds, total, split_text,
        found "/" walking, 100 * found / walking
}
