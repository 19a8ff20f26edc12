struct r#type { r#fn: u8, r#match: r#struct }
