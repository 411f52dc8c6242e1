# Quantiles of X Y for independent X ~ chi-square(2n - 2), Y ~ chi-square(2n),
# the distribution behind the exact failure-terminated bound on the
# Crow-AMSAA instantaneous MTBF (Crow, 1982), by numerical integration of
# P(X Y <= q) = integral of F_Y(q / x) f_X(x) dx in R (Debian r-base-core),
# for the failures at which the library switches from that integral to its
# Cornish-Fisher expansion and beyond. Run from this folder:
#     Rscript product_quantiles.R
# It writes product_quantiles.tsv (n, p, quantile).
product_cdf <- function(q, a, c) {
    lo <- log(qchisq(1e-17, a)); hi <- log(qchisq(1e-17, a, lower.tail = FALSE))
    f <- function(s) pchisq(q / exp(s), c) * dchisq(exp(s), a) * exp(s)
    integrate(f, lo, hi, rel.tol = 1e-13, abs.tol = 0, subdivisions = 2000L)$value
}
rows <- NULL
for (n in c(1000, 2000, 10000)) {
    a <- 2 * n - 2; c <- 2 * n
    m <- digamma(a / 2) + digamma(c / 2) + 2 * log(2)
    for (p in c(0.005, 0.025, 0.05, 0.1, 0.9, 0.95, 0.975, 0.995)) {
        r <- uniroot(function(l) product_cdf(exp(l), a, c) - p, c(m - 2, m + 2), tol = 1e-15)$root
        rows <- rbind(rows, data.frame(n = n, p = p, quantile = sprintf("%.15g", exp(r))))
    }
}
write.table(rows, "product_quantiles.tsv", sep = "\t", row.names = FALSE, quote = FALSE)
