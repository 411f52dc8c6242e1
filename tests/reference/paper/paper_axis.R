# Reference values of the probability papers' axes, from R's own quantile
# functions (Debian r-base-core): the gamma paper's P^-1(k, F) is qgamma(F,
# shape = k) at unit scale, the normal and log-normal papers' value qnorm(F),
# the log-logistic paper's qlogis(F), the Weibull and Gumbel papers'
# log(-log1p(-F)). Each value is written to 17 significant digits with the
# relative residual of pgamma at it (a check that qgamma converged); the
# tests hold them to 12 digits.
#     Rscript tests/reference/paper/paper_axis.R > tests/reference/paper/paper_axis.tsv
cases <- list()
add <- function(paper, F, shape, value, residual = 0)
    cases[[length(cases) + 1]] <<- data.frame(paper = paper, F = F, shape = shape, value = value,
                                              residual = residual)
probabilities <- c(1e-12, 1e-4, 0.01, 0.1, 0.5, 1 - exp(-1), 0.9, 0.999, 1 - 1e-9)
for (k in c(0.05, 0.5, 1, 2.5, 10, 250)) {
    for (F in probabilities) {
        q <- qgamma(F, shape = k)
        add("gamma", F, k, q, pgamma(q, shape = k) / F - 1)
    }
}
for (F in probabilities) {
    add("weibull", F, 0, log(-log1p(-F)))
    add("gumbel", F, 0, log(-log1p(-F)))
    add("normal", F, 0, qnorm(F))
    add("lognormal", F, 0, qnorm(F))
    add("loglogistic", F, 0, qlogis(F))
}
out <- do.call(rbind, cases)
stopifnot(all(abs(out$residual) < 1e-13))
cat("paper\tF\tshape\tvalue\n")
for (i in seq_len(nrow(out)))
    cat(sprintf("%s\t%.17g\t%.17g\t%.17g\n", out$paper[i], out$F[i], out$shape[i], out$value[i]))
