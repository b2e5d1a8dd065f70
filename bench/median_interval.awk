# Reads one number a line; prints "MEDIAN LOW HIGH": the median and a distribution-free interval
# that holds the true median with at least 95 % probability (order statistics of a binomial
# with p = 1/2). With fewer than 9 numbers it is the whole range.
{ v[++n] = $1 + 0 }
END {
    if (n == 0) exit 1
    # Sorted in place (insertion sort: a few dozen numbers).
    for (i = 2; i <= n; i++) {
        x = v[i]
        for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]
        v[j + 1] = x
    }
    median = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    # The largest k with P(B <= k - 1) <= 2.5 % for B ~ Binomial(n, 1/2).
    k = 1; term = 0.5 ^ n; cum = term
    for (i = 1; i <= n && cum <= 0.025; i++) {
        k = i
        term = term * (n - i + 1) / i
        cum += term
    }
    if (k > (n + 1) / 2) k = int((n + 1) / 2)
    printf "%.3f %.3f %.3f\n", median, v[k], v[n + 1 - k]
}
