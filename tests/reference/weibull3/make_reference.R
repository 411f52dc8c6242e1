# Three-parameter Weibull likelihood fits of large samples, by direct
# maximisation in R (Debian r-base-core): the samples are the quantiles
#     t_i = 50 + 100 (-ln(1 - (i - 0.5) / n))^(1 / 1.8), i = 1 .. n,
# for n = 3000 and 20000 (no random numbers: the test makes the same
# times), fitted over (location, ln scale, ln shape) by nlminb with the
# location below the first failure, to relative tolerance 1e-14. Run from
# this folder:
#     Rscript make_reference.R
# It writes fits.tsv (n, location, scale, shape, loglik).
nll <- function(p, t) {
    g <- p[1]; eta <- exp(p[2]); beta <- exp(p[3])
    if (g >= min(t)) return(Inf)
    z <- (t - g) / eta
    -sum(log(beta) - log(eta) + (beta - 1) * log(z) - z^beta)
}
rows <- NULL
for (n in c(3000, 20000)) {
    t <- 50 + 100 * (-log(1 - (seq_len(n) - 0.5) / n))^(1 / 1.8)
    best <- NULL
    for (g0 in c(0, 25, 45, 49)) {
        f <- nlminb(c(g0, log(100), log(1.8)), nll, t = t, upper = c(min(t) * (1 - 1e-12), Inf, Inf),
                    control = list(rel.tol = 1e-14, x.tol = 1e-14, eval.max = 5000, iter.max = 5000))
        if (is.null(best) || f$objective < best$objective) best <- f
    }
    rows <- rbind(rows, data.frame(n = n, location = sprintf("%.15g", best$par[1]),
                                   scale = sprintf("%.15g", exp(best$par[2])),
                                   shape = sprintf("%.15g", exp(best$par[3])),
                                   loglik = sprintf("%.15g", -best$objective)))
}
write.table(rows, "fits.tsv", sep = "\t", row.names = FALSE, quote = FALSE)
