# varnok-detect's samples ("SECONDS SCORE PRODUCT change|quiet [WHY]") as
# events and changed samples for false_alarms_score.awk: a change sample more
# than `gap` seconds after the one before starts an event, as the monitor's
# event index groups them.
#   awk -v gap=2 -f false_alarms_varnok_events.awk SAMPLES
$4 == "change" {
    if (!seen || $1 - last > gap + 1e-6)
        print "E", $1
    print "D", $1
    seen = 1
    last = $1
}
