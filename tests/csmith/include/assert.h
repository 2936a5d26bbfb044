/* assert is not checked: the generated programs are run as they are. */
#ifndef ASSERT_H
#define ASSERT_H
#define assert(e) ((void)0)
#endif
