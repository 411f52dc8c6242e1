# Reference values of the parametric recurrence models of a fleet and of its
# trend tests, by direct maximisation of the pooled log-likelihoods in R
# (base functions only) and from the tests' published formulas.
#
# System i is observed over (s_i, T_i] with events t_ij; with intensity rho
# and its integral R over the window the pooled log-likelihood is
#   l = sum_ij ln rho(t_ij) - sum_i (R(T_i) - R(s_i))
#   power law   rho = lambda beta t^(beta - 1),  R = lambda t^beta
#   log-linear  rho = exp(a + b t),              R = exp(a) exp(b t) / b
# maximised by optim (BFGS, reltol 1e-14) then nlminb (rel.tol 1e-14) with
# analytic gradients, then Newton steps on the analytic gradient with
# optimHess's Hessian (steps of 1e-6 on the scale of each parameter) until
# the gradient is at rounding level. The Fisher covariance is the inverse of the Hessian of
# -l from optimHess (differences of the analytic gradient) in (ln lambda, beta)
# and in (a, b); the fitted MCF at an age is the integral of rho over the
# ages up to it at which some system is observed, its bounds by the delta
# method on ln MCF with a numerical gradient.
#
# Trend tests (each system adds its events over (s_i, T_i]; a failure-
# truncated one its first n_i - 1 over (s_i, t_in]):
#   MIL-HDBK-189   2 sum ln((T_i - s_i) / (t_ij - s_i)) ~ chi-square(2 m)
#   Laplace        (sum t_ij - sum n_i (s_i + T_i) / 2) / sqrt(sum n_i (T_i - s_i)^2 / 12)
#   Lewis-Robinson Laplace / CV of the gaps (start to first event, between events)
# (MIL-HDBK-189, 1981; D. R. Cox and P. A. W. Lewis, 1966; P. A. W. Lewis and
# D. W. Robinson, 1974; J. T. Kvaloy and B. H. Lindqvist, 1998).
#
# Run from this folder: Rscript make_reference.R
# Reads ../mcf/valveseat.csv; writes fleet.csv, common.csv and nhpp.tsv.

options(digits = 17)
write_fleet <- function(df, file) write.csv(df, file, row.names = FALSE, na = "", quote = FALSE)

# ---- Data sets --------------------------------------------------------------
read_fleet <- function(file) {
  d <- read.csv(file, colClasses = c(system = "character"))
  if (is.null(d$start)) d$start <- 0
  split_sys <- split(d, factor(d$system, levels = unique(d$system)))
  lapply(split_sys, function(x) list(start = x$start[1], end = x$end[1], ages = sort(x$age[!is.na(x$age)])))
}

# A generated fleet with late starts: a power law lambda 0.002, beta 1.4,
# simulated from each start by inverting R.
set.seed(25)
sim <- function(start, end, lambda = 0.002, beta = 1.4) {
  ages <- numeric(0); R <- lambda * start^beta
  repeat {
    R <- R + rexp(1)
    t <- (R / lambda)^(1 / beta)
    if (t > end) break
    ages <- c(ages, t)
  }
  signif(ages, 6)
}
starts <- c(0, 0, 50, 120, 0, 200, 30, 0)
ends <- c(400, 650, 500, 700, 300, 800, 450, 600)
rows <- list()
for (i in seq_along(starts)) {
  a <- sim(starts[i], ends[i])
  name <- paste0("S", i)
  if (length(a) == 0) rows[[i]] <- data.frame(system = name, age = NA, start = starts[i], end = ends[i])
  else rows[[i]] <- data.frame(system = name, age = a, start = starts[i], end = ends[i])
}
write_fleet(do.call(rbind, rows), "fleet.csv")

# All systems from 0 to one end: the power law's closed form holds.
rows <- list()
for (i in 1:5) rows[[i]] <- data.frame(system = paste0("C", i), age = sim(0, 500, 0.05, 0.8), end = 500)
write_fleet(do.call(rbind, rows), "common.csv")

sets <- list(valveseat = read_fleet("../mcf/valveseat.csv"), fleet = read_fleet("fleet.csv"),
             common = read_fleet("common.csv"))

# ---- Likelihoods --------------------------------------------------------------
ev <- function(f) unlist(lapply(f, `[[`, "ages"))
st <- function(f) sapply(f, `[[`, "start")
en <- function(f) sapply(f, `[[`, "end")

# Power law in (ln lambda, beta).
pl_nll <- function(p, fleet) {
  f <- fleet
  l <- exp(p[1]); b <- p[2]; t <- ev(f)
  -(sum(log(l * b) + (b - 1) * log(t)) - sum(l * (en(f)^b - st(f)^b)))
}
xlx <- function(x, b) ifelse(x > 0, x^b * log(x), 0)
pl_gr <- function(p, fleet) {
  f <- fleet
  l <- exp(p[1]); b <- p[2]; t <- ev(f); n <- length(t)
  -c(n - sum(l * (en(f)^b - st(f)^b)), n / b + sum(log(t)) - l * sum(xlx(en(f), b) - xlx(st(f), b)))
}
# Log-linear in (a, b).
ll_int <- function(a, b, s, e) if (abs(b) < 1e-300) exp(a) * (e - s) else exp(a) * (exp(b * e) - exp(b * s)) / b
ll_nll <- function(p, fleet) {
  f <- fleet
  t <- ev(f)
  -(sum(p[1] + p[2] * t) - sum(ll_int(p[1], p[2], st(f), en(f))))
}
ll_gr <- function(p, fleet) {
  f <- fleet
  t <- ev(f); a <- p[1]; b <- p[2]; s <- st(f); e <- en(f)
  dI_db <- exp(a) * ((e * exp(b * e) - s * exp(b * s)) / b - (exp(b * e) - exp(b * s)) / b^2)
  -c(length(t) - sum(ll_int(a, b, s, e)), sum(t) - sum(dI_db))
}

fit <- function(nll, gr, start, f, parscale) {
  o <- optim(start, nll, gr, fleet = f, method = "BFGS",
             control = list(reltol = 1e-14, maxit = 10000, parscale = parscale))
  o2 <- nlminb(o$par, nll, gr, fleet = f, scale = 1 / parscale,
               control = list(rel.tol = 1e-14, x.tol = 1e-14, iter.max = 1000, eval.max = 2000))
  p <- o2$par
  # Newton steps on the analytic gradient, with optimHess's Hessian, until
  # the gradient is at rounding level.
  hess <- function(p) optimHess(p, nll, gr, fleet = f, control = list(parscale = parscale, ndeps = c(1e-6, 1e-6)))
  for (k in 1:5) p <- p - solve(hess(p), gr(p, f))
  h <- hess(p)
  list(par = p, loglik = -nll(p, f), cov = solve(h), grad = gr(p, f), hess = h)
}

# The union of the windows, disjoint.
observed <- function(f) {
  w <- cbind(st(f), en(f)); w <- w[order(w[, 1], w[, 2]), , drop = FALSE]
  out <- w[1, , drop = FALSE]
  if (nrow(w) > 1) for (k in 2:nrow(w)) {
    if (w[k, 1] <= out[nrow(out), 2]) out[nrow(out), 2] <- max(out[nrow(out), 2], w[k, 2])
    else out <- rbind(out, w[k, ])
  }
  out
}
mcf_pieces <- function(f, age) {
  o <- observed(f); o <- o[o[, 1] < age, , drop = FALSE]
  o[, 2] <- pmin(o[, 2], age)
  if (age > max(en(f))) o <- rbind(o, c(max(en(f)), age))
  o
}
pl_mcf <- function(p, pieces) log(sum(exp(p[1]) * (pieces[, 2]^p[2] - pieces[, 1]^p[2])))
ll_mcf <- function(p, pieces) log(sum(ll_int(p[1], p[2], pieces[, 1], pieces[, 2])))
num_grad <- function(g, p, h) {
  sapply(1:2, function(k) { e <- rep(0, 2); e[k] <- h[k]
    (-g(p + 2 * e) + 8 * g(p + e) - 8 * g(p - e) + g(p - 2 * e)) / (12 * h[k]) })
}

out <- data.frame()
put <- function(dataset, model, quantity, value)
  out <<- rbind(out, data.frame(dataset = dataset, model = model, quantity = quantity,
                                value = trimws(formatC(value, digits = 17, format = "g"))))
level <- 0.90; z <- qnorm((1 + level) / 2)
ages <- list(valveseat = c(200, 400, 653, 800), fleet = c(25, 100, 420, 900), common = c(100, 500))

for (name in names(sets)) {
  f <- sets[[name]]; t <- ev(f); n <- length(t); L <- max(en(f))
  # Power law: start at the closed form for a common end.
  b0 <- n / sum(log(L / t))
  pf <- fit(pl_nll, pl_gr, c(log(n / sum(en(f)^b0 - st(f)^b0)), b0), f, c(1, 0.1))
  put(name, "powerlaw", "lambda", exp(pf$par[1])); put(name, "powerlaw", "beta", pf$par[2])
  put(name, "powerlaw", "loglik", pf$loglik)
  put(name, "powerlaw", "var_loglambda", pf$cov[1, 1]); put(name, "powerlaw", "cov_loglambda_beta", pf$cov[1, 2])
  put(name, "powerlaw", "var_beta", pf$cov[2, 2])
  if (name == "common") put(name, "powerlaw", "beta_closed_form", n / sum(log(500 / t)))
  for (a in ages[[name]]) {
    pc <- mcf_pieces(f, a); g <- num_grad(function(p) pl_mcf(p, pc), pf$par, c(1e-4, 1e-4))
    m <- exp(pl_mcf(pf$par, pc)); sd <- sqrt(drop(t(g) %*% pf$cov %*% g))
    put(name, "powerlaw", paste0("mcf@", a), m)
    put(name, "powerlaw", paste0("mcf_lower@", a), m * exp(-z * sd))
    put(name, "powerlaw", paste0("mcf_upper@", a), m * exp(z * sd))
  }
  # Log-linear: start from a constant rate.
  lf <- fit(ll_nll, ll_gr, c(log(n / sum(en(f) - st(f))), 0.1 / L), f, c(1, 1 / L))
  lf <- fit(ll_nll, ll_gr, lf$par, f, c(1, 1 / L))
  put(name, "loglinear", "a", lf$par[1]); put(name, "loglinear", "b", lf$par[2])
  put(name, "loglinear", "loglik", lf$loglik)
  put(name, "loglinear", "var_a", lf$cov[1, 1]); put(name, "loglinear", "cov_a_b", lf$cov[1, 2])
  put(name, "loglinear", "var_b", lf$cov[2, 2])
  for (a in ages[[name]]) {
    pc <- mcf_pieces(f, a); g <- num_grad(function(p) ll_mcf(p, pc), lf$par, c(1e-4, 1e-4 / L))
    m <- exp(ll_mcf(lf$par, pc)); sd <- sqrt(drop(t(g) %*% lf$cov %*% g))
    put(name, "loglinear", paste0("mcf@", a), m)
    put(name, "loglinear", paste0("mcf_lower@", a), m * exp(-z * sd))
    put(name, "loglinear", paste0("mcf_upper@", a), m * exp(z * sd))
  }
  # Trend tests, time-truncated; and with every system that has events
  # failure-truncated at its last event (the others dropped).
  for (kind in c("time", "failure")) {
    ff <- f
    if (kind == "failure") {
      ff <- Filter(function(x) length(x$ages) > 0, f)
      ff <- lapply(ff, function(x) { x$end <- max(x$ages); x })
    }
    mil <- 0; num <- 0; var <- 0; m <- 0; gaps <- c()
    for (x in ff) {
      a <- x$ages; if (kind == "failure") a <- a[-length(a)]
      w <- x$end - x$start
      mil <- mil + 2 * sum(log(w / (a - x$start)))
      num <- num + sum(a) - length(a) * (x$start + x$end) / 2
      var <- var + length(a) * w^2 / 12
      m <- m + length(a)
      gaps <- c(gaps, diff(c(x$start, x$ages)))
    }
    U <- num / sqrt(var); cv <- sd(gaps) / mean(gaps)
    tag <- paste0("trend_", kind)
    put(name, tag, "mil_statistic", mil); put(name, tag, "mil_df", 2 * m)
    put(name, tag, "mil_p", min(1, 2 * min(pchisq(mil, 2 * m), pchisq(mil, 2 * m, lower.tail = FALSE))))
    put(name, tag, "laplace_statistic", U); put(name, tag, "laplace_p", 2 * pnorm(-abs(U)))
    put(name, tag, "gap_cv", cv)
    put(name, tag, "lewis_robinson_statistic", U / cv); put(name, tag, "lewis_robinson_p", 2 * pnorm(-abs(U / cv)))
  }
  cat(name, ": power-law gradient", pf$grad, " log-linear gradient", lf$grad, "\n")
}
write.table(out, "nhpp.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
