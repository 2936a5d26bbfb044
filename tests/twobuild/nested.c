/* Nested structures passed and returned by value: points inside boxes
   inside shapes, moved, scaled and merged by functions that take and
   give whole structures, with parameters past the argument registers. */
struct point {
    int x, y;
};

struct box {
    struct point lo, hi;
};

struct shape {
    char tag;
    struct box frame;
    short corners[4];
    struct point centre;
};

struct shape first, second, merged;

struct point make_point(int x, int y)
{
    struct point p;
    p.x = x;
    p.y = y;
    return p;
}

struct point add_points(struct point a, struct point b)
{
    struct point r;
    r.x = a.x + b.x;
    r.y = a.y + b.y;
    return r;
}

/* b is the callee's own copy, so the caller's box is unchanged: main still measures first.frame as
   60 after moving it. */
struct box move_box(struct box b, struct point by)
{
    b.lo = add_points(b.lo, by);
    b.hi = add_points(b.hi, by);
    return b;
}

int area(struct box b)
{
    return (b.hi.x - b.lo.x) * (b.hi.y - b.lo.y);
}

struct box union_box(struct box a, struct box b)
{
    struct box u;
    /* Takes the smaller low and larger high coordinate on each axis: (1,2)-(11,8) with
       (6,-1)-(16,5) gives (1,-1)-(16,8), area 135. */
    u.lo.x = a.lo.x < b.lo.x ? a.lo.x : b.lo.x;
    u.lo.y = a.lo.y < b.lo.y ? a.lo.y : b.lo.y;
    u.hi.x = a.hi.x > b.hi.x ? a.hi.x : b.hi.x;
    u.hi.y = a.hi.y > b.hi.y ? a.hi.y : b.hi.y;
    return u;
}

struct shape make_shape(char tag, int x0, int y0, int x1, int y1, int a, int b, int c, int d, struct point extra)
{
    struct shape s;
    s.tag = tag;
    s.frame.lo = make_point(x0, y0);
    s.frame.hi = make_point(x1, y1);
    s.corners[0] = (short)a;
    s.corners[1] = (short)b;
    s.corners[2] = (short)c;
    s.corners[3] = (short)d;
    /* The division truncates toward zero, so x from -4 to 3 has midpoint 0; extra then shifts the
       centre. */
    s.centre = add_points(make_point((x0 + x1) / 2, (y0 + y1) / 2), extra);
    return s;
}

struct shape combine(struct shape a, struct shape b, int weight)
{
    struct shape m;
    int i;
    /* Subtracting 'a' adds the letters as offsets: 'b' and 'c' give 'd' in ASCII. */
    m.tag = (char)(a.tag + b.tag - 'a');
    m.frame = union_box(a.frame, b.frame);
    for (i = 0; i < 4; i++)
        m.corners[i] = (short)(a.corners[i] * weight + b.corners[i]);
    /* The centres are summed, not averaged: (7,4) and (5,3) give (12,7). */
    m.centre = add_points(a.centre, b.centre);
    return m;
}

/* Reads the members one by one, so padding bytes between them never affect the result. */
int checksum(struct shape s)
{
    int i, c = s.tag;
    c = c * 3 + area(s.frame);
    for (i = 0; i < 4; i++)
        c = c * 5 + s.corners[i];
    return c + s.centre.x * 7 + s.centre.y;
}

int main(void)
{
    struct point shift;
    struct box moved;
    int a1, a2;
    first = make_shape('b', 1, 2, 11, 8, 1, 2, 3, 4, make_point(1, -1));
    shift = make_point(5, -3);
    moved = move_box(first.frame, shift);
    second = make_shape('c', -4, 0, 3, 12, 9, 8, 7, 6, shift);
    /* Only the frame is replaced; the centre stays as computed from the earlier corners, and
       corners and tag are kept too. */
    second.frame = moved;
    merged = combine(first, second, 3);
    a1 = area(first.frame);
    a2 = area(merged.frame);
    /* Here the checksum is 273914 and the areas 60 and 135, giving 13833914. */
    return checksum(merged) + a1 * 1000 + a2 * 100000;
}
