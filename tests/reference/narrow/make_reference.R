# Reference values for likelihood fits of narrow intervals: 25 log-normal
# lives (seed 2026, log-normal with meanlog 3, sdlog 0.5, rounded to 6
# significant digits), fitted as exact failures by R's survival package
# (Debian r-base-core, r-cran-survival). An interval of relative width w
# around each of eight of them must give these fits within a relative O(w).
# Run from this folder:
#     Rscript make_reference.R
# It writes lives.csv and exact_fits.tsv (model, quantity, estimate and the
# 90 % two-sided Fisher bounds: on the log of a positive quantity, as the
# library forms them).
library(survival)
set.seed(2026)
t <- signif(rlnorm(25, meanlog = 3, sdlog = 0.5), 6)
write.csv(data.frame(time = sprintf("%.6g", t)), "lives.csv", row.names = FALSE, quote = FALSE)
z <- qnorm(0.95)
rows <- list()
add <- function(model, quantity, value, lower, upper)
    rows[[length(rows) + 1]] <<- data.frame(model = model, quantity = quantity,
                                           value = sprintf("%.15g", value),
                                           lower = sprintf("%.15g", lower), upper = sprintf("%.15g", upper))
ones <- rep(1, length(t))
for (model in c("weibull", "lognormal", "exponential", "normal")) {
    fit <- survreg(Surv(t, ones) ~ 1, dist = if (model == "normal") "gaussian" else model,
                   control = survreg.control(rel.tolerance = 1e-13, iter.max = 200))
    v <- vcov(fit)
    mu <- unname(coef(fit))
    se_mu <- sqrt(v[1, 1])
    if (model == "exponential") {
        # mean = exp(mu): bounds exp(mu -+ z se).
        add(model, "mean", exp(mu), exp(mu - z * se_mu), exp(mu + z * se_mu))
    } else {
        s <- log(fit$scale)
        se_s <- sqrt(v[2, 2])
        if (model == "weibull") {
            add(model, "scale", exp(mu), exp(mu - z * se_mu), exp(mu + z * se_mu))
            add(model, "shape", 1 / fit$scale, exp(-s - z * se_s), exp(-s + z * se_s))
        } else if (model == "lognormal") {
            add(model, "mu", mu, mu - z * se_mu, mu + z * se_mu)
            add(model, "sigma", fit$scale, exp(s - z * se_s), exp(s + z * se_s))
        } else {
            add(model, "mean", mu, mu - z * se_mu, mu + z * se_mu)
            add(model, "sd", fit$scale, exp(s - z * se_s), exp(s + z * se_s))
        }
    }
}
write.table(do.call(rbind, rows), "exact_fits.tsv", sep = "\t", row.names = FALSE, quote = FALSE)
