/* Nothing: generated programs use no floating point. */
