/* A tokenizer for a small expression language: numbers, names,
   operators and brackets, with a count of each kind and an evaluator
   for sums and products of numbers. */
enum kind { T_END, T_NUM, T_NAME, T_OP, T_OPEN, T_CLOSE, T_BAD };

/* What value holds depends on kind: the number itself, the sum of a name's character codes, or the
   code of a single symbol; it is 0 at the end. */
struct token {
    enum kind kind;
    int value;
    char text[8];
    int length;
};

const char source[] = "x1 = 12 + 3 * (40 - y2) ; count7 * 2 # 99";
int counts[7];
struct token last;
int position;

int isdigit_(int c) { return c >= '0' && c <= '9'; }
int isalpha_(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

int skipblanks(const char *s, int at)
{
    while (s[at] == ' ')
        at++;
    return at;
}

int next_token(const char *s, int at, struct token *t)
{
    int c;
    at = skipblanks(s, at);
    c = s[at];
    t->length = 0;
    t->value = 0;
    t->text[0] = 0;
    if (c == 0) {
        t->kind = T_END;
        /* The position stays on the closing zero, so another call gives T_END again rather than
           reading past the string. */
        return at;
    }
    if (isdigit_(c)) {
        t->kind = T_NUM;
        while (isdigit_(s[at])) {
            t->value = t->value * 10 + (s[at] - '0');
            /* text keeps the first 7 characters and leaves the eighth place for the closing zero;
               value still takes in every digit. */
            if (t->length < 7)
                t->text[t->length++] = s[at];
            at++;
        }
    } else if (isalpha_(c)) {
        t->kind = T_NAME;
        while (isalpha_(s[at]) || isdigit_(s[at])) {
            if (t->length < 7)
                t->text[t->length++] = s[at];
            /* Characters beyond the seventh count here too. The name x1 gives 120 + 49 = 169. */
            t->value += s[at];
            at++;
        }
    } else {
        switch (c) {
        case '+': case '-': case '*': case '=': case ';':
            t->kind = T_OP;
            break;
        case '(':
            t->kind = T_OPEN;
            break;
        case ')':
            t->kind = T_CLOSE;
            break;
        default:
            t->kind = T_BAD;
            break;
        }
        t->value = c;
        t->text[t->length++] = (char)c;
        at++;
    }
    t->text[t->length] = 0;
    return at;
}

int product(int *values, int n)
{
    int i, p = 1;
    for (i = 0; i < n; i++)
        p = p * values[i];
    return p;
}

int main(void)
{
    struct token t;
    int numbers[8];
    int nnum = 0, total = 0, names = 0, depth = 0, maxdepth = 0;
    position = 0;
    do {
        position = next_token(source, position, &t);
        counts[t.kind]++;
        if (t.kind == T_NUM && nnum < 8)
            numbers[nnum++] = t.value;
        else if (t.kind == T_NAME)
            names += t.value;
        else if (t.kind == T_OPEN) {
            depth++;
            if (depth > maxdepth)
                maxdepth = depth;
        } else if (t.kind == T_CLOSE)
            depth--;
        /* The end token is left out, so last holds the final real token, here the number 99. */
        if (t.kind != T_END)
            last = t;
    } while (t.kind != T_END);
    /* Uses the first three numbers in source order, whatever operators stand between them: 12 + 3
       * 40 = 132. The source must hold at least three, or unset elements would be read. */
    total = numbers[0] + product(numbers + 1, 2);
    return total + names + maxdepth * 1000 + counts[T_OP] * 10000 + counts[T_BAD] * 100000 + last.value;
}
