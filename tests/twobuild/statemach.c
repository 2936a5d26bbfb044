/* A state machine with function pointers: a table of handlers, one per
   state, reads events and gives the next state; a trace of the states
   visited and a count per state. */
enum state { IDLE, ARMED, RUNNING, PAUSED, DONE, NSTATES };
enum event { EV_ARM, EV_START, EV_TICK, EV_PAUSE, EV_RESUME, EV_STOP };

struct machine {
    enum state state;
    int ticks;
    int pauses;
    int visits[NSTATES];
};

/* A handler returns the next state but does not store it; feed does that, after comparing it with
   the old one. */
typedef enum state (*handler)(struct machine *m, enum event e);

enum state on_idle(struct machine *m, enum event e)
{
    if (e == EV_ARM)
        return ARMED;
    return IDLE;
}

enum state on_armed(struct machine *m, enum event e)
{
    switch (e) {
    case EV_START:
        /* Only a start clears the ticks, so a pause and resume go on from the old count. */
        m->ticks = 0;
        return RUNNING;
    case EV_STOP:
        return IDLE;
    default:
        return ARMED;
    }
}

enum state on_running(struct machine *m, enum event e)
{
    if (e == EV_TICK) {
        m->ticks++;
        /* Ticks that arrive while paused are not counted, so the fifth counted tick of script is
           its 13th event. */
        if (m->ticks >= 5)
            return DONE;
        return RUNNING;
    }
    if (e == EV_PAUSE) {
        m->pauses++;
        return PAUSED;
    }
    return e == EV_STOP ? DONE : RUNNING;
}

enum state on_paused(struct machine *m, enum event e)
{
    if (e == EV_RESUME)
        return RUNNING;
    if (e == EV_STOP)
        return DONE;
    return PAUSED;
}

enum state on_done(struct machine *m, enum event e)
{
    return DONE;
}

/* Indexed by enum state, so the order must match the enum, and a new state needs its handler at
   the same place. */
handler table[NSTATES] = { on_idle, on_armed, on_running, on_paused, on_done };
enum event script[] = { EV_TICK, EV_ARM, EV_START, EV_TICK, EV_PAUSE, EV_TICK,
                        EV_RESUME, EV_TICK, EV_TICK, EV_PAUSE, EV_RESUME, EV_TICK, EV_TICK, EV_STOP };
struct machine mach;
int trace[16];

int feed(struct machine *m, const enum event *events, int n)
{
    int i, changes = 0;
    handler h;
    enum state next;
    for (i = 0; i < n; i++) {
        h = table[m->state];
        next = h(m, events[i]);
        if (next != m->state)
            changes++;
        m->state = next;
        /* An event that leaves the state unchanged counts as a visit too; the starting state gets
           none until an event ends in it. */
        m->visits[next]++;
        /* Each call writes trace from entry 0 again, so n must not exceed its 16 entries. */
        trace[i] = next;
    }
    return changes;
}

int summary(const struct machine *m)
{
    int s, weight = 0;
    /* For script the visits are 1, 1, 7, 3 and 2, and weight goes 1, 8, 63, 444, 3110. */
    for (s = IDLE; s < NSTATES; s++)
        weight = weight * 7 + m->visits[s];
    return weight;
}

int main(void)
{
    int changes;
    mach.state = IDLE;
    changes = feed(&mach, script, 14);
    return changes * 100000 + summary(&mach) + mach.ticks * 10 + mach.pauses + trace[13] * 1000;
}
