# Reference values of a fleet whose systems end their observation in
# different ways: some time-truncated at a chosen end, some failure-
# truncated at their last event. By direct maximisation of the pooled
# log-likelihood in R (base functions only) and from the trend tests'
# published formulas.
#
# The likelihood does not depend on how a system's observation ended: system
# i adds sum_j ln rho(t_ij) minus the integral of rho over (s_i, T_i], with
# T_i its last event when failure-truncated. The trend tests do: a
# time-truncated system adds its n_i events over (s_i, T_i], a failure-
# truncated one its first n_i - 1 over (s_i, t_in_i] (MIL-HDBK-189, 1981;
# D. R. Cox and P. A. W. Lewis, 1966; P. A. W. Lewis and D. W. Robinson, 1974).
# The gaps of the Lewis-Robinson test run from each system's start to its
# first event and between its events, all of them.
#
# Run from this folder: Rscript make_mixed.R
# Reads fleet.csv; writes mixed.csv and mixed.tsv.

options(digits = 17)

# ---- The fleet --------------------------------------------------------------
# fleet.csv with S3, S6 and S8 failure-truncated: each ends at its last event.
d <- read.csv("fleet.csv", colClasses = c(system = "character"))
failure <- c("S3", "S6", "S8")
d$truncation <- ifelse(d$system %in% failure, "failure", "time")
for (s in failure) d$end[d$system == s] <- max(d$age[d$system == s], na.rm = TRUE)
write.csv(d, "mixed.csv", row.names = FALSE, na = "", quote = FALSE)

by_sys <- split(d, factor(d$system, levels = unique(d$system)))
f <- lapply(by_sys, function(x) list(start = x$start[1], end = x$end[1], ages = sort(x$age[!is.na(x$age)]),
                                     failure = x$truncation[1] == "failure"))
ev <- function(f) unlist(lapply(f, `[[`, "ages"))
st <- function(f) sapply(f, `[[`, "start")
en <- function(f) sapply(f, `[[`, "end")

# ---- Likelihoods (as make_reference.R) ----------------------------------------
pl_nll <- function(p, fleet) {
  l <- exp(p[1]); b <- p[2]; t <- ev(fleet)
  -(sum(log(l * b) + (b - 1) * log(t)) - sum(l * (en(fleet)^b - st(fleet)^b)))
}
xlx <- function(x, b) ifelse(x > 0, x^b * log(x), 0)
pl_gr <- function(p, fleet) {
  l <- exp(p[1]); b <- p[2]; t <- ev(fleet); n <- length(t)
  -c(n - sum(l * (en(fleet)^b - st(fleet)^b)),
     n / b + sum(log(t)) - l * sum(xlx(en(fleet), b) - xlx(st(fleet), b)))
}
ll_int <- function(a, b, s, e) if (abs(b) < 1e-300) exp(a) * (e - s) else exp(a) * (exp(b * e) - exp(b * s)) / b
ll_nll <- function(p, fleet) {
  t <- ev(fleet)
  -(sum(p[1] + p[2] * t) - sum(ll_int(p[1], p[2], st(fleet), en(fleet))))
}
ll_gr <- function(p, fleet) {
  t <- ev(fleet); a <- p[1]; b <- p[2]; s <- st(fleet); e <- en(fleet)
  dI_db <- exp(a) * ((e * exp(b * e) - s * exp(b * s)) / b - (exp(b * e) - exp(b * s)) / b^2)
  -c(length(t) - sum(ll_int(a, b, s, e)), sum(t) - sum(dI_db))
}
fit <- function(nll, gr, start, fl, parscale) {
  o <- optim(start, nll, gr, fleet = fl, method = "BFGS",
             control = list(reltol = 1e-14, maxit = 10000, parscale = parscale))
  o2 <- nlminb(o$par, nll, gr, fleet = fl, scale = 1 / parscale,
               control = list(rel.tol = 1e-14, x.tol = 1e-14, iter.max = 1000, eval.max = 2000))
  p <- o2$par
  hess <- function(p) optimHess(p, nll, gr, fleet = fl, control = list(parscale = parscale, ndeps = c(1e-6, 1e-6)))
  for (k in 1:5) p <- p - solve(hess(p), gr(p, fl))
  h <- hess(p)
  list(par = p, loglik = -nll(p, fl), cov = solve(h), grad = gr(p, fl))
}

out <- data.frame()
put <- function(model, quantity, value)
  out <<- rbind(out, data.frame(dataset = "mixed", model = model, quantity = quantity,
                                value = trimws(formatC(value, digits = 17, format = "g"))))

t <- ev(f); n <- length(t); L <- max(en(f))
b0 <- n / sum(log(L / t))
pf <- fit(pl_nll, pl_gr, c(log(n / sum(en(f)^b0 - st(f)^b0)), b0), f, c(1, 0.1))
put("powerlaw", "lambda", exp(pf$par[1])); put("powerlaw", "beta", pf$par[2])
put("powerlaw", "loglik", pf$loglik)
put("powerlaw", "var_loglambda", pf$cov[1, 1]); put("powerlaw", "cov_loglambda_beta", pf$cov[1, 2])
put("powerlaw", "var_beta", pf$cov[2, 2])
lf <- fit(ll_nll, ll_gr, c(log(n / sum(en(f) - st(f))), 0.1 / L), f, c(1, 1 / L))
lf <- fit(ll_nll, ll_gr, lf$par, f, c(1, 1 / L))
put("loglinear", "a", lf$par[1]); put("loglinear", "b", lf$par[2])
put("loglinear", "loglik", lf$loglik)
put("loglinear", "var_a", lf$cov[1, 1]); put("loglinear", "cov_a_b", lf$cov[1, 2])
put("loglinear", "var_b", lf$cov[2, 2])

# ---- Trend tests ------------------------------------------------------------------
mil <- 0; num <- 0; var <- 0; m <- 0; gaps <- c()
for (x in f) {
  a <- x$ages; if (x$failure) a <- a[-length(a)]
  w <- x$end - x$start
  mil <- mil + 2 * sum(log(w / (a - x$start)))
  num <- num + sum(a) - length(a) * (x$start + x$end) / 2
  var <- var + length(a) * w^2 / 12
  m <- m + length(a)
  gaps <- c(gaps, diff(c(x$start, x$ages)))
}
U <- num / sqrt(var); cv <- sd(gaps) / mean(gaps)
put("trend", "mil_statistic", mil); put("trend", "mil_df", 2 * m)
put("trend", "mil_p", min(1, 2 * min(pchisq(mil, 2 * m), pchisq(mil, 2 * m, lower.tail = FALSE))))
put("trend", "laplace_statistic", U); put("trend", "laplace_p", 2 * pnorm(-abs(U)))
put("trend", "gap_cv", cv)
put("trend", "lewis_robinson_statistic", U / cv); put("trend", "lewis_robinson_p", 2 * pnorm(-abs(U / cv)))
cat("power-law gradient", pf$grad, " log-linear gradient", lf$grad, "\n")
write.table(out, "mixed.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
